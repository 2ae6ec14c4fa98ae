// The NFS-e component and its document printer: settings the fiscal module
// gives them; the NFS-e settings operations add the rest.
#include "nfse/ACBrNFSe.h"

#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"

#include <QDir>
#include <QFileInfo>

// A relative folder comes back cleaned and ending in "/", while an absolute one is returned as
// set, only trimmed, with no slash added.
QString TACBrNFSe::PathGeral() const
{
    const QString pasta = m_pathGeral.trimmed();
    if (pasta.isEmpty())
        return ExeDir();
    if (QFileInfo(pasta).isRelative())
        return QDir::cleanPath(ExeDir() + QLatin1Char('/') + pasta) + QLatin1Char('/');
    return pasta;
}

void TACBrNFSe::SetConfigMunicipio()
{
    // Cleared before any check, so an early return cannot leave the previous municipality's data
    // behind.
    m_xMunicipio.clear();
    m_xUF.clear();
    m_xProvedor.clear();
    m_provedor = TnfseProvedor::proNenhum;
    QString arquivo = Geral.PathIniCidades;
    if (!arquivo.isEmpty() && !arquivo.endsWith(QLatin1Char('/')))
        arquivo += QLatin1Char('/');
    arquivo += QStringLiteral("Cidades.ini");
    if (!FileExists(arquivo) || CodigoMunicipio() == 0)
        return;
    const TIniFile ini(arquivo);
    const QString secao = QString::number(CodigoMunicipio());
    const QString provedor = ini.ReadString(secao, QStringLiteral("Provedor"), QString());
    // A section without a provider counts as an unknown city: name and state stay empty too, and
    // proConfigurado is set only together with a non-empty provider.
    if (provedor.isEmpty())
        return;
    m_xMunicipio = ini.ReadString(secao, QStringLiteral("Nome"), QString());
    m_xUF = ini.ReadString(secao, QStringLiteral("UF"), QString());
    m_xProvedor = provedor;
    m_provedor = TnfseProvedor::proConfigurado;
}
