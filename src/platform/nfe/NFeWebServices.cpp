// The addresses of the tax authority's web services, read from NFeWebServices.ini
// beside the executable: one section per state (or contingency service) and
// environment.
#include "nfe/NFeWebServices.h"

#include "rtl/IniFiles.h"

#include <QDir>
#include <QFileInfo>

// Finds the service addresses for an invoice: a state code becomes its abbreviation, which
// together with environment and emission form names an ini section, whose keys fill a
// TNFeEnderecos. UFDoCodigo answers an unknown code with an empty string instead of raising; the
// section built from that has no state in its name. LerEnderecosWebServices raises for a missing
// file or section, while a missing key just leaves its address empty.
QString UFDoCodigo(int cUF)
{
    static const struct {
        int codigo;
        const char* uf;
    } kEstados[] = { { 11, "RO" }, { 12, "AC" }, { 13, "AM" }, { 14, "RR" }, { 15, "PA" },
        { 16, "AP" }, { 17, "TO" }, { 21, "MA" }, { 22, "PI" }, { 23, "CE" }, { 24, "RN" },
        { 25, "PB" }, { 26, "PE" }, { 27, "AL" }, { 28, "SE" }, { 29, "BA" }, { 31, "MG" },
        { 32, "ES" }, { 33, "RJ" }, { 35, "SP" }, { 41, "PR" }, { 42, "SC" }, { 43, "RS" },
        { 50, "MS" }, { 51, "MT" }, { 52, "GO" }, { 53, "DF" } };
    for (const auto& e : kEstados)
        if (e.codigo == cUF)
            return QLatin1String(e.uf);
    return QString();
}

// The SVC forms replace the state's name, so a state given with them has no effect. Environment 1
// selects production and any other number homologation: " sp " with 2 gives "SP-Homologacao".
QString SecaoWebServices(const QString& uf, int ambiente, TFormaEmissao forma)
{
    QString nome = uf.trimmed().toUpper();
    switch (forma) {
    case TFormaEmissao::teSVCAN:
        nome = QStringLiteral("SVC-AN");
        break;
    case TFormaEmissao::teSVCRS:
        nome = QStringLiteral("SVC-RS");
        break;
    case TFormaEmissao::teSVCSP:
        nome = QStringLiteral("SVC-SP");
        break;
    default:
        break;
    }
    return nome + (ambiente == 1 ? QStringLiteral("-Producao") : QStringLiteral("-Homologacao"));
}

TNFeEnderecos LerEnderecosWebServices(
    const QString& arquivoIni, const QString& uf, int ambiente, TFormaEmissao forma)
{
    if (!QFileInfo::exists(arquivoIni))
        throw EACBrNFeException(QStringLiteral("Arquivo de endereços dos web services %1 não "
                                               "encontrado")
                                    .arg(QDir::toNativeSeparators(arquivoIni)));
    const TIniFile ini(arquivoIni);
    TNFeEnderecos e;
    e.secao = SecaoWebServices(uf, ambiente, forma);
    if (!ini.SectionExists(e.secao))
        throw EACBrNFeException(QStringLiteral("Seção [%1] não encontrada em %2")
                                    .arg(e.secao, QDir::toNativeSeparators(arquivoIni)));
    // A key that is absent reads as empty, the same as one left blank, and raises nothing here.
    const auto ler = [&](const char* chave) {
        return ini.ReadString(e.secao, QString::fromLatin1(chave), QString()).trimmed();
    };
    e.Autorizacao = ler("Autorizacao");
    e.RetAutorizacao = ler("RetAutorizacao");
    e.ConsultaProtocolo = ler("ConsultaProtocolo");
    e.QRCode = ler("QRCode");
    e.ConsultaNFCe = ler("ConsultaNFCe");
    e.ArquivoCA = ler("ArquivoCA");
    // Resolved against the ini file's folder, not the process's current directory, so the result
    // does not depend on where the program was started.
    if (!e.ArquivoCA.isEmpty() && QFileInfo(e.ArquivoCA).isRelative())
        e.ArquivoCA = QFileInfo(arquivoIni).absoluteDir().filePath(e.ArquivoCA);
    return e;
}
