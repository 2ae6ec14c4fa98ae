// The NF-e/NFC-e component with the design-time settings the fiscal module gives
// it; the issuing operations add the document work.
#include "nfe/ACBrNFe.h"

#include "dfe/DFeCertificado.h"
#include "nfe/ACBrNFeDANFCeFortes.h"
#include "nfe/NFeXml.h"
#include "rtl/GravaArquivo.h"

#include <QDir>
#include <QRegularExpression>

namespace {

// What makes an authorisation no answer to store and print, or empty: its number missing
// or not the layout's 15 digits, or the moment the authority took the document missing
// or broken. The document then stays as not answered until a later consultation finds it.
QString AutorizacaoIncompleta(const TNFeProtocolo& protocolo)
{
    if (protocolo.cStat != 100 && protocolo.cStat != 150)
        return QString();
    static const QRegularExpression kNumero(QStringLiteral("^[0-9]{15}$"));
    const QString numero = protocolo.nProt.trimmed();
    if (numero.isEmpty())
        return QStringLiteral("sem o número do protocolo");
    if (!kNumero.match(numero).hasMatch())
        return QStringLiteral("com o número do protocolo \"%1\", que não tem 15 dígitos")
            .arg(numero);
    if (!protocolo.dhRecbto.isValid())
        return QStringLiteral("sem uma data e hora de recebimento válida");
    return QString();
}

} // namespace

TACBrNFe::TACBrNFe()
    : m_notasFiscais(*this)
{
}

TACBrNFe::~TACBrNFe()
{
    SetDANFE(nullptr);
}

void TACBrNFe::SetDANFE(TACBrNFeDANFCeFortes* value)
{
    if (m_danfe && m_danfe != value && m_danfe->ACBrNFe() == this)
        m_danfe->SetACBrNFe(nullptr);
    m_danfe = value;
    if (m_danfe)
        m_danfe->SetACBrNFe(this);
}

TNFeEnderecos TACBrNFe::EnderecosWebServices() const
{
    return LerEnderecosWebServices(QDir(ExeDir()).filePath(QStringLiteral("NFeWebServices.ini")),
        UF(), Ambiente(), FormaEmissao());
}

TNFeEnderecos TACBrNFe::EnderecosEmitente(const TNFe& nota) const
{
    // The key starts with the issuing state's code; a document not yet keyed has it in
    // its identification.
    const int cUF = nota.chave.size() == 44 ? nota.chave.left(2).toInt() : nota.ide.cUF;
    const QString uf = UFDoCodigo(cUF);
    if (uf.isEmpty())
        throw EACBrNFeException(QStringLiteral("Código de UF do emitente inválido: %1").arg(cUF));
    return LerEnderecosWebServices(QDir(ExeDir()).filePath(QStringLiteral("NFeWebServices.ini")),
        uf, nota.ide.tpAmb, TFormaEmissao::teNormal);
}

TNFeConexao TACBrNFe::Conexao(const TNFeEnderecos& enderecos) const
{
    const TDFeCertificado certificado
        = CarregarCertificado(Configuracoes.Certificados, Now().ToQDateTime());
    TNFeConexao c;
    c.pkcs12 = certificado.pkcs12;
    c.senha = certificado.senha.toUtf8();
    c.arquivoCA = enderecos.ArquivoCA;
    c.proxyHost = ProxyHost();
    c.proxyPort = ProxyPort();
    c.proxyUser = ProxyUser();
    c.proxyPass = ProxyPass();
    c.timeOut = TimeOut();
    return c;
}

namespace {

QString Falha(int cStat, const QString& xMotivo)
{
    return QStringLiteral("%1 - %2").arg(cStat).arg(xMotivo);
}

} // namespace

bool TACBrNFe::Enviar(const QString& lote, bool imprimir, bool sincrono)
{
    TNotasFiscais& notas = m_notasFiscais;
    if (notas.Count() == 0)
        throw EACBrNFeException(QStringLiteral("Nenhuma NF-e adicionada ao lote"));
    if (notas.Count() > 50)
        throw EACBrNFeException(QStringLiteral("Um lote leva no máximo 50 NF-e"));
    bool lotePendente = false;
    for (int i = 0; i < notas.Count(); ++i)
        lotePendente = lotePendente || !notas.Items(i).XML.contains("<Signature");
    if (lotePendente)
        notas.Assinar();
    notas.Validar();

    const QString idLote = SoDigitos(lote);
    if (idLote.isEmpty() || idLote.size() > 15)
        throw EACBrNFeException(QStringLiteral("Número do lote inválido: %1").arg(lote));
    const TNFeEnderecos enderecos = EnderecosWebServices();
    const TNFeConexao conexao = Conexao(enderecos);
    const QString versao = VersaoDFTexto(VersaoDF());

    QByteArray envi = "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\""
        + versao.toUtf8() + "\"><idLote>" + idLote.toUtf8() + "</idLote><indSinc>"
        + (sincrono ? "1" : "0") + "</indSinc>";
    for (int i = 0; i < notas.Count(); ++i)
        envi += SemDeclaracao(notas.Items(i).XML);
    envi += "</enviNFe>";

    TNFeRetornoLote& retorno = m_webServices.Retorno;
    retorno = TNFeRetornoLote();
    const int cUF = notas.Items(0).ide.cUF;
    retorno
        = LerRetEnviNFe(EnviarSoap({ enderecos.Autorizacao, QStringLiteral("NfeAutorizacao"),
                                       QStringLiteral("nfeAutorizacaoLote"), cUF, versao, envi },
            conexao));
    retorno.idLote = idLote;
    if (OnStatusChange)
        OnStatusChange();

    if (retorno.cStat == 103) {
        // Received: the result is asked for after the wait, again while processing.
        const QByteArray cons
            = "<consReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\""
            + versao.toUtf8() + "\"><tpAmb>" + QByteArray::number(Ambiente()) + "</tpAmb><nRec>"
            + retorno.nRec.toUtf8() + "</nRec></consReciNFe>";
        for (int tentativa = 1; tentativa <= 5; ++tentativa) {
            const int espera = AjustaAguardaConsultaRet() && retorno.tMed > 0
                ? retorno.tMed * 1000
                : AguardarConsultaRet();
            if (espera > 0)
                Sleep(static_cast<unsigned long>(espera));
            LerRetConsReciNFe(
                EnviarSoap({ enderecos.RetAutorizacao, QStringLiteral("NfeRetAutorizacao"),
                               QStringLiteral("nfeRetAutorizacaoLote"), cUF, versao, cons },
                    conexao),
                retorno);
            if (retorno.cStat != 105)
                break;
        }
    }
    if (retorno.cStat != 104)
        throw EACBrNFeException(Falha(retorno.cStat, retorno.xMotivo));

    // Processed: each document takes the protocol of its key.
    const TNFeProtocolo* recusado = nullptr;
    for (const TNFeProtocolo& protocolo : std::as_const(retorno.protNFe)) {
        for (int i = 0; i < notas.Count(); ++i) {
            TNFe& nota = notas.Items(i);
            if (nota.chave != protocolo.chNFe)
                continue;
            const QString falta = AutorizacaoIncompleta(protocolo);
            if (!falta.isEmpty())
                throw EACBrNFeException(
                    QStringLiteral("Resposta incompleta da SEFAZ: a autorização da NF-e %1 veio "
                                   "%2.")
                        .arg(nota.chave, falta));
            nota.protNFe = protocolo;
            if (protocolo.cStat == 100 && SalvarArquivos())
                GravarArquivo(nota.chave + QStringLiteral("-procNFe.xml"),
                    GerarProcNFe(nota.XML, protocolo.XML, versao));
        }
        if (protocolo.cStat != 100 && !recusado)
            recusado = &protocolo;
    }
    for (int i = 0; i < notas.Count() && !recusado; ++i)
        if (notas.Items(i).protNFe.chNFe.isEmpty())
            throw EACBrNFeException(QStringLiteral("Lote processado sem o protocolo da NF-e %1")
                                        .arg(notas.Items(i).chave));
    // A printer fault must not hide the authorisation: every authorised document is
    // tried, and the fault is raised once the protocols are all in place.
    QString falhaImpressao;
    if (imprimir && DANFE())
        for (int i = 0; i < notas.Count(); ++i) {
            if (notas.Items(i).protNFe.cStat != 100)
                continue;
            try {
                DANFE()->ImprimirDANFE(notas.Items(i));
            } catch (const Exception& e) {
                if (falhaImpressao.isEmpty())
                    falhaImpressao = e.Message();
            }
        }
    if (recusado)
        throw EACBrNFeException(Falha(recusado->cStat, recusado->xMotivo));
    if (!falhaImpressao.isEmpty())
        throw EACBrNFeImpressaoException(
            QStringLiteral("NF-e autorizada, mas não impressa: ") + falhaImpressao);
    return true;
}

bool TACBrNFe::Consultar()
{
    TNFeConsulta& consulta = m_webServices.Consulta;
    const QString chave = SoDigitos(consulta.NFeChave);
    if (chave.size() != 44)
        throw EACBrNFeException(
            QStringLiteral("Chave de acesso inválida: %1").arg(consulta.NFeChave));
    const TNFeEnderecos enderecos = EnderecosWebServices();
    const QString versao = VersaoDFTexto(VersaoDF());
    const QByteArray cons = "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\""
        + versao.toUtf8() + "\"><tpAmb>" + QByteArray::number(Ambiente())
        + "</tpAmb><xServ>CONSULTAR</xServ><chNFe>" + chave.toUtf8() + "</chNFe></consSitNFe>";
    LerRetConsSitNFe(
        EnviarSoap({ enderecos.ConsultaProtocolo, QStringLiteral("NfeConsulta2"),
                       QStringLiteral("nfeConsultaNF2"), chave.left(2).toInt(), versao, cons },
            Conexao(enderecos)),
        consulta);
    if (consulta.cStat == 217)
        return false;
    // An authorisation comes with its protocol: one without it (cut or damaged on the way)
    // is no answer to store, and its own text would read as a success.
    if (consulta.protNFe.chNFe.isEmpty() && (consulta.cStat == 100 || consulta.cStat == 150))
        throw EACBrNFeException(QStringLiteral("Resposta incompleta da SEFAZ: a consulta da "
                                               "chave %1 deu \"%2\" sem o protocolo.")
                                    .arg(chave, Falha(consulta.cStat, consulta.xMotivo)));
    if (consulta.protNFe.chNFe.isEmpty())
        throw EACBrNFeException(Falha(consulta.cStat, consulta.xMotivo));
    // The answer must be about the key asked for, as its 44 digits and nothing else, and
    // an authorisation must carry its number: anything else would be stored on the wrong
    // order or as half a protocol.
    QString erro;
    if (consulta.protNFe.chNFe != chave)
        erro = QStringLiteral("Resposta da SEFAZ de outro documento: a consulta da chave %1 "
                              "trouxe o protocolo da chave %2.")
                   .arg(chave, consulta.protNFe.chNFe);
    else if (const QString falta = AutorizacaoIncompleta(consulta.protNFe); !falta.isEmpty())
        erro = QStringLiteral("Resposta incompleta da SEFAZ: a autorização da chave %1 veio %2.")
                   .arg(chave, falta);
    if (!erro.isEmpty()) {
        consulta.protNFe = TNFeProtocolo();
        throw EACBrNFeException(erro);
    }
    return true;
}

void TACBrNFe::GravarArquivo(const QString& nome, const QByteArray& conteudo) const
{
    const QString pasta = PathSalvar().isEmpty() ? ExeDir() : PathSalvar();
    if (!QDir().mkpath(pasta))
        throw EACBrNFeException(QStringLiteral("Não foi possível criar a pasta %1").arg(pasta));
    try {
        GravaArquivoInteiro(QDir(pasta).filePath(nome), conteudo);
    } catch (const EInOutError& e) {
        throw EACBrNFeException(e.Message());
    }
}
