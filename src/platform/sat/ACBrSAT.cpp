// The SAT CF-e component: its settings, the coupon it fills and the sale XML it makes,
// and the device library it loads by name and speaks to through the standard functions.
#include "sat/ACBrSAT.h"

#include "dfe/DFeXml.h"
#include "nfe/NFeChave.h"
#include "rtl/GravaArquivo.h"
#include "rtl/SysUtils.h"
#include "sat/ACBrSATExtrato.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamWriter>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using FnAtivar = const char* (*)(int, int, const char*, const char*, int);
using FnCertificado = const char* (*)(int, const char*, const char*);
using FnVenda = const char* (*)(int, const char*, const char*);
using FnCancelar = const char* (*)(int, const char*, const char*, const char*);
using FnConsultar = const char* (*)(int);
using FnConsultarSessao = const char* (*)(int, const char*, int);
using FnRede = const char* (*)(int, const char*, const char*);
using FnAssociar = const char* (*)(int, const char*, const char*, const char*);

// Gives a decimal point whatever the locale, rounds to `casas` places and pads with zeros:
// Valor(2.5, 4) is "2.5000". The amounts, quantities and rates of the sale XML pass through here,
// as does the layout version.
QString Valor(double v, int casas)
{
    return QString::number(v, 'f', casas);
}

// Codes 0-5 of the payment kinds in the layout.
QString CodigoMP(TACBrSATCodigoMP mp)
{
    // The codes are spelled out rather than computed from the position in the enum, because
    // mpOutros breaks the sequence: it leaves the switch and takes "99", as would a value outside
    // the enum.
    switch (mp) {
    case TACBrSATCodigoMP::mpDinheiro:
        return QStringLiteral("01");
    case TACBrSATCodigoMP::mpCheque:
        return QStringLiteral("02");
    case TACBrSATCodigoMP::mpCartaodeCredito:
        return QStringLiteral("03");
    case TACBrSATCodigoMP::mpCartaodeDebito:
        return QStringLiteral("04");
    case TACBrSATCodigoMP::mpCreditoLoja:
        return QStringLiteral("05");
    case TACBrSATCodigoMP::mpOutros:
        break;
    }
    return QStringLiteral("99");
}

// Strips the punctuation typed in registration numbers: "12.345.678/0001-95" becomes
// "12345678000195". Text without digits gives an empty string, which GerarXMLVenda relies on to
// leave the buyer's document out.
QString SoDigitos(const QString& texto)
{
    QString r;
    for (const QChar c : texto)
        if (c.isDigit())
            r += c;
    return r;
}

// A CF-e file is replaced whole or not at all: a reader never finds half a document.
bool GravaInteiro(const QString& nome, const QByteArray& dados)
{
    // Turning EInOutError into false lets a caller log the failed write and carry on with the
    // device call or its answer. Other exceptions still pass through.
    try {
        GravaArquivoInteiro(nome, dados);
        return true;
    } catch (const EInOutError&) {
        return false;
    }
}

// Who may change a file or folder that code is loaded from: its owner only, and the
// owner is this program's user or root. Empty when it is safe, else why not.
QString QuemPodeAlterar(const QString& caminho)
{
    // stat follows symbolic links, so the answer concerns the target's owner and mode. The text
    // returned completes the refusal message of CaminhoBibliotecaSAT, hence it has no subject of
    // its own.
    struct stat st { };
    if (::stat(QFile::encodeName(caminho).constData(), &st) != 0)
        return QStringLiteral("não foi encontrado");
    // Root, user id 0, is accepted beside the effective user, the one whose rights the process
    // runs with.
    if (st.st_uid != 0 && st.st_uid != ::geteuid())
        return QStringLiteral("pertence a outro usuário");
    // Either write bit is enough to refuse: mode 0775 fails through the group bit, 0757 through
    // the others bit, and 0755 passes.
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("pode ser alterado por outros usuários");
    return QString();
}

// The device library named in the settings: an absolute path, or one under the
// executable's folder (a relative name is taken from there, never from the working
// folder nor the system's search path). A file or folder others may change is refused
// before anything of it is loaded, since loading it runs its code.
QString CaminhoBibliotecaSAT(const QString& nome)
{
    // %1 is the path refused and %2 the reason; the folder test and the ownership test below both
    // fill it.
    const QString recusa = QStringLiteral("Biblioteca do SAT recusada: %1 %2");
    if (nome.trimmed().isEmpty())
        throw EACBrSATErro(QStringLiteral("Biblioteca do SAT não informada"));
    // The backslashes are turned in a copy made for this test, so a name typed with them is
    // classed like its slashed form; ExePath gets the name as it was set.
    const bool absoluto
        = QDir::isAbsolutePath(QString(nome).replace(QLatin1Char('\\'), QLatin1Char('/')));
    const QString pedido = ExePath(nome);
    // canonicalFilePath resolves links and "..", and returns an empty string for a path that does
    // not exist. The tests below therefore look at the real file, and a relative name whose link
    // leads out of the program's folder is caught.
    const QString caminho = QFileInfo(pedido).canonicalFilePath();
    if (caminho.isEmpty())
        throw EACBrSATErro(
            QStringLiteral("Não foi possível carregar a biblioteca do SAT: ") + pedido);
    if (!absoluto) {
        // Without the trailing slash "/opt/app" would also be a prefix of "/opt/app2/lib.so". The
        // folder is made canonical too, otherwise a program folder reached through a link would
        // not match the resolved path.
        const QString pasta = QFileInfo(ExeDir()).canonicalFilePath() + QLatin1Char('/');
        if (!caminho.startsWith(pasta))
            throw EACBrSATErro(
                recusa.arg(pedido, QStringLiteral("fica fora da pasta do programa")));
    }
    // The folder is tested as well as the file, because write access to a folder lets its files be
    // replaced whatever their own mode.
    for (const QString& c : { caminho, QFileInfo(caminho).path() }) {
        const QString porque = QuemPodeAlterar(c);
        if (!porque.isEmpty())
            throw EACBrSATErro(recusa.arg(c, porque));
    }
    // The resolved path goes back, not the name as set, so dlopen gets the path that was tested
    // and, since it contains a slash, does no library search.
    return caminho;
}

// The key of a CF-e the device answered with names the file it is saved in: only
// "CFe" and 44 digits whose last is the modulo-11 check digit of the others is taken.
QString ChaveCFe(const QString& campo, const QString& funcao)
{
    // Static, so the pattern is built once. The prefix stays outside the capture: group 1 is the
    // 44 digits, of which the first 43 go into the sum and the last is compared with it.
    static const QRegularExpression kChave(QStringLiteral("^CFe([0-9]{44})$"));
    const QRegularExpressionMatch m = kChave.match(campo);
    // The shape is tested first, so Modulo11 gets exactly 43 digits. The message quotes at most 60
    // characters of the field, which keeps a long wrong field from filling it.
    if (!m.hasMatch() || Modulo11(m.captured(1).left(43)) != m.captured(1).right(1).toInt())
        throw EACBrSATErro(QStringLiteral("Chave do CF-e inválida na resposta do SAT em %1: \"%2\"")
                               .arg(funcao, campo.left(60)));
    return campo;
}

// The coupon the device answered with, decoded; one with a document type declaration
// is refused (no entity of the device's is ever expanded).
QString CFeDaResposta(const QString& base64, const QString& funcao)
{
    // The document type is looked for in the decoded bytes, before the text is handed on. The
    // coupon is read as UTF-8 whatever code page the settings name for the talk with the device.
    const QByteArray xml = QByteArray::fromBase64(base64.toLatin1());
    if (XmlTemDTD(xml))
        throw EACBrSATErro(
            QStringLiteral("CF-e da resposta do SAT em %1 recusado: ").arg(funcao) + kMensagemDTD);
    return QString::fromUtf8(xml);
}

} // namespace

// Keeps the library and the addresses of its functions together, because the addresses are valid
// only while the handle is open. dlsym returns an untyped address, so a signature alias that
// differs from the library's function would compile and go wrong at the call.
struct TACBrSAT::Biblioteca {
    void* handle = nullptr;
    FnAtivar AtivarSAT = nullptr;
    FnCertificado ComunicarCertificadoICPBRASIL = nullptr;
    FnVenda EnviarDadosVenda = nullptr;
    FnCancelar CancelarUltimaVenda = nullptr;
    FnConsultar ConsultarSAT = nullptr;
    FnConsultarSessao ConsultarNumeroSessao = nullptr;
    FnRede ConfigurarInterfaceDeRede = nullptr;
    FnAssociar AssociarAssinatura = nullptr;
    ~Biblioteca()
    {
        // The handle is still null when dlopen failed, and dlclose must not be given that.
        if (handle)
            dlclose(handle);
    }
};

// Constructor and destructor are defined here and not in the header because Biblioteca is complete
// only here, and the unique_ptr member needs the complete type to destroy it.
TACBrSAT::TACBrSAT() = default;
TACBrSAT::~TACBrSAT() = default;

// Starts a new coupon, so it must run before the items are filled. A later change of the software
// house's number or of the cash register reaches the coupon at the next call, while the issuer's
// data are read by GerarXMLVenda when the XML is made.
void TACBrSAT::InicializaCFe()
{
    // The two indentation settings live in the coupon itself and would fall back to false and 3 in
    // Clear, so they are carried across it.
    const bool identar = m_cfe.identarXML;
    const int tamanho = m_cfe.tamanhoIdentacao;
    m_cfe.Clear();
    m_cfe.identarXML = identar;
    m_cfe.tamanhoIdentacao = tamanho;
    m_cfe.ide.CNPJ = m_ideCNPJ;
    QByteArray assinatura;
    // Without a callback the signature stays empty and the coupon is started all the same.
    if (OnGetsignAC)
        OnGetsignAC(assinatura);
    m_cfe.ide.signAC = QString::fromLatin1(assinatura);
    m_cfe.ide.numeroCaixa = m_numeroCaixa;
}

// Joins the coupon with the issuer settings of the component and changes neither, so it can be
// called again. Each writeEndElement closes the innermost open element, so a start added in a
// branch needs its end in that branch. No XML declaration is written and no value is computed or
// summed: amounts go out as the caller filled them.
QString TACBrSAT::GerarXMLVenda() const
{
    // The issuer's regime, not the item, decides which ICMS group is written and which group
    // stands in for a PIS or COFINS without a CST.
    const bool simples = m_regTributario == TACBrSATRegTributario::RTSimplesNacional;
    QString saida;
    QXmlStreamWriter xml(&saida);
    xml.setAutoFormatting(m_cfe.identarXML);
    xml.setAutoFormattingIndent(m_cfe.tamanhoIdentacao);
    xml.writeStartElement(QStringLiteral("CFe"));
    xml.writeStartElement(QStringLiteral("infCFe"));
    xml.writeAttribute(QStringLiteral("versaoDadosEnt"), Valor(m_versaoDadosEnt, 2));
    xml.writeStartElement(QStringLiteral("ide"));
    xml.writeTextElement(QStringLiteral("CNPJ"), SoDigitos(m_cfe.ide.CNPJ));
    xml.writeTextElement(QStringLiteral("signAC"), m_cfe.ide.signAC);
    // Padded with zeros to three digits: register 7 becomes "007". A longer number is not cut.
    xml.writeTextElement(QStringLiteral("numeroCaixa"),
        QStringLiteral("%1").arg(m_cfe.ide.numeroCaixa, 3, 10, QLatin1Char('0')));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("emit"));
    xml.writeTextElement(QStringLiteral("CNPJ"), SoDigitos(m_emitCNPJ));
    xml.writeTextElement(QStringLiteral("IE"), SoDigitos(m_emitIE));
    // A blank IM is left out altogether, while CNPJ and IE are written even when empty.
    if (!m_emitIM.trimmed().isEmpty())
        xml.writeTextElement(QStringLiteral("IM"), SoDigitos(m_emitIM));
    // The enum counts from 0 and the XML from 1: RTISSMicroempresaMunicipal becomes "1" and
    // RTISSNenhum "7". Reordering the enum would change what is sent.
    xml.writeTextElement(
        QStringLiteral("cRegTribISSQN"), QString::number(static_cast<int>(m_regTribISSQN) + 1));
    xml.writeTextElement(QStringLiteral("indRatISSQN"),
        m_indRatISSQN == TACBrSATIndRatISSQN::irSim ? QStringLiteral("S") : QStringLiteral("N"));
    xml.writeEndElement();
    // The element is written for an unidentified buyer too, then without content.
    xml.writeStartElement(QStringLiteral("dest"));
    const QString doc = SoDigitos(m_cfe.Dest.CNPJCPF);
    // The length alone tells the two documents apart: 14 digits go out as CNPJ, another non-empty
    // length as CPF.
    if (doc.size() == 14)
        xml.writeTextElement(QStringLiteral("CNPJ"), doc);
    else if (!doc.isEmpty())
        xml.writeTextElement(QStringLiteral("CPF"), doc);
    if (!m_cfe.Dest.xNome.isEmpty())
        xml.writeTextElement(QStringLiteral("xNome"), m_cfe.Dest.xNome);
    xml.writeEndElement();
    // Items go out in the order they were added, with the nItem the caller gave them; nothing is
    // renumbered here.
    for (const TACBrSATDet& det : m_cfe.Det) {
        xml.writeStartElement(QStringLiteral("det"));
        xml.writeAttribute(QStringLiteral("nItem"), QString::number(det.nItem));
        xml.writeStartElement(QStringLiteral("prod"));
        xml.writeTextElement(QStringLiteral("cProd"), det.Prod.cProd);
        xml.writeTextElement(QStringLiteral("xProd"), det.Prod.xProd);
        if (!det.Prod.NCM.isEmpty())
            xml.writeTextElement(QStringLiteral("NCM"), det.Prod.NCM);
        xml.writeTextElement(QStringLiteral("CFOP"), det.Prod.CFOP);
        xml.writeTextElement(QStringLiteral("uCom"), det.Prod.uCom);
        // Quantity has four places and unit price three: 1.5 at 4.99 is written "1.5000" and
        // "4.990".
        xml.writeTextElement(QStringLiteral("qCom"), Valor(det.Prod.qCom, 4));
        xml.writeTextElement(QStringLiteral("vUnCom"), Valor(det.Prod.vUnCom, 3));
        // T asks for truncation of the item's value and A for rounding: 0.3 at 3.29 is 0.987,
        // which is 0.98 under T and 0.99 under A.
        xml.writeTextElement(QStringLiteral("indRegra"),
            det.Prod.indRegra == TACBrSATRegraCalculo::irTruncamento ? QStringLiteral("T")
                                                                     : QStringLiteral("A"));
        // Zero means there is no discount, and the element is then absent rather than "0.00". The
        // same holds for vOutro.
        if (det.Prod.vDesc > 0)
            xml.writeTextElement(QStringLiteral("vDesc"), Valor(det.Prod.vDesc, 2));
        if (det.Prod.vOutro > 0)
            xml.writeTextElement(QStringLiteral("vOutro"), Valor(det.Prod.vOutro, 2));
        xml.writeEndElement();
        xml.writeStartElement(QStringLiteral("imposto"));
        xml.writeStartElement(QStringLiteral("ICMS"));
        const TACBrSATICMS& icms = det.Imposto.ICMS;
        if (simples) {
            // CSOSN 900 has a group of its own that states a rate; the other codes share ICMSSN102
            // and carry none.
            const bool sn900 = icms.CSOSN == 900;
            xml.writeStartElement(
                sn900 ? QStringLiteral("ICMSSN900") : QStringLiteral("ICMSSN102"));
            xml.writeTextElement(QStringLiteral("Orig"), QString::number(icms.orig));
            xml.writeTextElement(QStringLiteral("CSOSN"), QString::number(icms.CSOSN));
            if (sn900)
                xml.writeTextElement(QStringLiteral("pICMS"), Valor(icms.pICMS, 2));
        } else {
            // CST 00, 20 and 90 share the group ICMS00 and state a rate; other codes go to ICMS40
            // without one. The group's name is thus not the CST: an item with CST 60 is written
            // inside ICMS40 with "60" in its CST element.
            const bool tributado = icms.CST == QLatin1String("00")
                || icms.CST == QLatin1String("20") || icms.CST == QLatin1String("90");
            xml.writeStartElement(tributado ? QStringLiteral("ICMS00") : QStringLiteral("ICMS40"));
            xml.writeTextElement(QStringLiteral("Orig"), QString::number(icms.orig));
            xml.writeTextElement(QStringLiteral("CST"), icms.CST);
            if (tributado)
                xml.writeTextElement(QStringLiteral("pICMS"), Valor(icms.pICMS, 2));
        }
        // Closes the inner group and then ICMS; imposto stays open to receive PIS and COFINS.
        xml.writeEndElement();
        xml.writeEndElement();
        // Both contributions have the same shape, so the element names are built from `nome`:
        // "PIS" gives PISSN, PISNT or PISAliq, and pPIS for the rate. The lambda writes to the
        // shared writer and must close as many elements as it opens, or the items after it would
        // nest wrongly.
        const auto contribuicao = [&](const QString& nome, const TACBrSATContribuicao& c) {
            xml.writeStartElement(nome);
            // An empty CST leaves no base or rate to state, just a code: 49 in the SN group under
            // Simples Nacional, 07 in the NT group otherwise.
            if (c.CST.isEmpty()) {
                xml.writeStartElement(
                    nome + (simples ? QStringLiteral("SN") : QStringLiteral("NT")));
                xml.writeTextElement(
                    QStringLiteral("CST"), simples ? QStringLiteral("49") : QStringLiteral("07"));
            } else {
                xml.writeStartElement(nome + QStringLiteral("Aliq"));
                xml.writeTextElement(QStringLiteral("CST"), c.CST);
                xml.writeTextElement(QStringLiteral("vBC"), Valor(c.vBC, 2));
                // The item holds the rate in percent and the XML carries a fraction: 1.65 is
                // written "0.0165" and 7.6 "0.0760".
                xml.writeTextElement(QStringLiteral("p") + nome, Valor(c.aliquota / 100, 4));
            }
            xml.writeEndElement();
            xml.writeEndElement();
        };
        contribuicao(QStringLiteral("PIS"), det.Imposto.PIS);
        contribuicao(QStringLiteral("COFINS"), det.Imposto.COFINS);
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeStartElement(QStringLiteral("total"));
    // Only one of the two adjustments is written: with both above zero the discount goes out and
    // the surcharge does not. With neither, the group is absent.
    if (m_cfe.Total.vAcresSubtot > 0 || m_cfe.Total.vDescSubtot > 0) {
        xml.writeStartElement(QStringLiteral("DescAcrEntr"));
        if (m_cfe.Total.vDescSubtot > 0)
            xml.writeTextElement(QStringLiteral("vDescSubtot"), Valor(m_cfe.Total.vDescSubtot, 2));
        else
            xml.writeTextElement(
                QStringLiteral("vAcresSubtot"), Valor(m_cfe.Total.vAcresSubtot, 2));
        xml.writeEndElement();
    }
    // Written even when it is zero, unlike the optional amounts above.
    xml.writeTextElement(QStringLiteral("vCFeLei12741"), Valor(m_cfe.Total.vCFeLei12741, 2));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("pgto"));
    // One MP for each payment, in the order added. A coupon without payments gives an empty pgto.
    for (const TACBrSATMP& mp : m_cfe.Pagto) {
        xml.writeStartElement(QStringLiteral("MP"));
        xml.writeTextElement(QStringLiteral("cMP"), CodigoMP(mp.cMP));
        xml.writeTextElement(QStringLiteral("vMP"), Valor(mp.vMP, 2));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    if (!m_cfe.InfAdic.infCpl.isEmpty()) {
        xml.writeStartElement(QStringLiteral("infAdic"));
        xml.writeTextElement(QStringLiteral("infCpl"), m_cfe.InfAdic.infCpl);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    return saida;
}

// Loads the library on first use. The device functions call this themselves, so an explicit call
// serves to learn early whether the library can be used. When it throws, m_lib is still null and a
// later call tries again from the start.
void TACBrSAT::Inicializar()
{
    // A loaded library is kept even if the name has been changed since; DesInicializar must come
    // first for a new name to take effect.
    if (m_lib)
        return;
    // Held in a local until the last function is found: an exception on the way destroys it, which
    // closes the handle, and Inicializado() does not report a half-resolved library.
    auto lib = std::make_unique<Biblioteca>();
    const QString caminho = CaminhoBibliotecaSAT(m_nomeDLL);
    // RTLD_NOW makes a library with unresolved symbols fail here rather than in the middle of a
    // sale; RTLD_LOCAL keeps its symbols from serving libraries loaded later.
    lib->handle = dlopen(QFile::encodeName(caminho).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib->handle)
        throw EACBrSATErro(
            QStringLiteral("Não foi possível carregar a biblioteca do SAT: ") + m_nomeDLL);
    const auto resolve = [&](auto& destino, const char* nome) {
        void* f = dlsym(lib->handle, nome);
        if (!f)
            throw EACBrSATErro(QStringLiteral("Função %1 não encontrada em %2")
                                   .arg(QLatin1String(nome), m_nomeDLL));
        // The type of the field passed in selects the cast. remove_reference is needed because
        // decltype of the parameter is a reference to the pointer type, not the pointer type
        // itself.
        destino = reinterpret_cast<std::remove_reference_t<decltype(destino)>>(f);
    };
    resolve(lib->AtivarSAT, "AtivarSAT");
    resolve(lib->ComunicarCertificadoICPBRASIL, "ComunicarCertificadoICPBRASIL");
    resolve(lib->EnviarDadosVenda, "EnviarDadosVenda");
    resolve(lib->CancelarUltimaVenda, "CancelarUltimaVenda");
    resolve(lib->ConsultarSAT, "ConsultarSAT");
    resolve(lib->ConsultarNumeroSessao, "ConsultarNumeroSessao");
    resolve(lib->ConfigurarInterfaceDeRede, "ConfigurarInterfaceDeRede");
    resolve(lib->AssociarAssinatura, "AssociarAssinatura");
    m_lib = std::move(lib);
    Log(QStringLiteral("Inicializado: ") + m_nomeDLL);
}

// Destroying Biblioteca closes the library and drops the function addresses with it. Nothing
// happens when none is loaded, and the next device call loads the library again under the name
// then set.
void TACBrSAT::DesInicializar()
{
    m_lib.reset();
}

bool TACBrSAT::Inicializado() const
{
    return m_lib != nullptr;
}

// Draws the number that ties a request to its answer and that TrataResposta compares. It has six
// digits and differs from the last 100 drawn.
int TACBrSAT::NovaSessao()
{
    int sessao;
    // The upper bound of bounded is exclusive, so the range is 100000 to 999999. At most 100 of
    // those 900000 numbers are barred, so the loop seldom repeats.
    do
        sessao = QRandomGenerator::global()->bounded(100000, 1000000);
    while (m_sessoes.contains(sessao));
    // Recorded before the device is called, so a number counts as used even when the call fails.
    // Beyond 100 entries the oldest is dropped and may be drawn again.
    m_sessoes.append(sessao);
    while (m_sessoes.size() > 100)
        m_sessoes.removeFirst();
    return sessao;
}

// Asks the callback at each device call and keeps no copy in the component. Without a callback the
// library receives an empty string.
QByteArray TACBrSAT::CodigoAtivacao() const
{
    QByteArray codigo;
    if (OnGetcodigoDeAtivacao)
        OnGetcodigoDeAtivacao(codigo);
    return codigo;
}

// Encodes text for the library. Callers take constData() of the temporary result, which lives
// until the end of the full call expression; a pointer kept longer would dangle.
QByteArray TACBrSAT::Codifica(const QString& texto) const
{
    // An unset page, 0, counts as UTF-8, as does 65001, the number Windows gives UTF-8.
    if (m_ehUTF8 || m_paginaDeCodigo == 65001 || m_paginaDeCodigo == 0)
        return texto.toUtf8();
    // Page 1252 is looked up as "windows-1252". If no converter has the name, the IBM form is
    // tried, "IBM850" for 850, and Latin-1 is the last resort, so an unknown page raises no error.
    QStringEncoder enc(QStringLiteral("windows-%1").arg(m_paginaDeCodigo).toLatin1().constData());
    if (!enc.isValid())
        enc = QStringEncoder(QStringLiteral("IBM%1").arg(m_paginaDeCodigo).toLatin1().constData());
    if (!enc.isValid())
        return texto.toLatin1();
    return enc.encode(texto);
}

QString TACBrSAT::Decodifica(const char* texto) const
{
    // The library's text is copied at once, so nothing later depends on its buffer. A null answer
    // becomes an empty text, which TrataResposta rejects for having too few fields.
    const QByteArray bytes(texto ? texto : "");
    if (m_ehUTF8 || m_paginaDeCodigo == 65001 || m_paginaDeCodigo == 0)
        return QString::fromUtf8(bytes);
    QStringDecoder dec(QStringLiteral("windows-%1").arg(m_paginaDeCodigo).toLatin1().constData());
    if (!dec.isValid())
        return QString::fromLatin1(bytes);
    return dec.decode(bytes);
}

// Appends an entry stamped to the millisecond, in UTF-8 whatever page the device uses. An empty
// file name turns the log off, and a file that cannot be opened is passed over, so that does not
// stop a sale.
void TACBrSAT::Log(const QString& texto) const
{
    if (m_arqLOG.isEmpty())
        return;
    QFile f(m_arqLOG);
    if (f.open(QIODevice::Append)) {
        f.write(QDateTime::currentDateTime()
                    .toString(QStringLiteral("dd/MM/yy hh:mm:ss:zzz - "))
                    .toUtf8());
        f.write(texto.toUtf8());
        f.write("\r\n");
    }
}

// Common end of the device functions: decodes and logs the answer, splits it into Resposta() and
// checks that it belongs to the call. The library has already been called when this runs, so an
// exception from here does not mean that the device did nothing.
QString TACBrSAT::TrataResposta(const QString& funcao, int sessao, const char* resposta, bool venda)
{
    const QString texto = Decodifica(resposta);
    Log(QStringLiteral("%1 <- %2").arg(funcao, texto));
    // The previous answer is dropped and the raw text stored before the checks, so after an
    // exception RetornoStr and RetornoLst show what came while the numeric fields are 0.
    m_resposta = TACBrSATResposta();
    m_resposta.RetornoStr = texto;
    // split keeps empty fields, which holds the positions fixed: the coupon stays at index 6 and
    // the key at 8 even when a message before them is blank.
    m_resposta.RetornoLst = texto.split(QLatin1Char('|'));
    const QStringList& campos = m_resposta.RetornoLst;
    bool ok1 = false, ok2 = false;
    // value() gives an empty string past the end and toInt then clears its flag, so a short answer
    // is reported as unreadable. Leading zeros do no harm: "06000" reads as 6000.
    const int sessaoLida = campos.value(0).toInt(&ok1);
    const int codigo = campos.value(1).toInt(&ok2);
    if (!ok1 || !ok2 || campos.size() < 3)
        throw EACBrSATErro(QStringLiteral("Resposta do SAT ilegível em %1: %2").arg(funcao, texto));
    // An answer with another number may belong to an earlier request, and taking it would attach
    // the wrong coupon to this sale.
    if (sessaoLida != sessao)
        throw EACBrSATErro(QStringLiteral("Sessão %1 da resposta difere da sessão enviada %2")
                               .arg(sessaoLida)
                               .arg(sessao));
    m_resposta.numeroSessao = sessaoLida;
    m_resposta.codigoDeRetorno = codigo;
    // The sale and cancellation answers carry a 4-digit code before the message.
    const int msg = venda ? 3 : 2;
    // In "123456|06000|0000|text" the message is at index 3; an answer without the extra code has
    // it at 2. The two fields after it follow, and are empty when the answer ends sooner.
    m_resposta.mensagemRetorno = campos.value(msg);
    m_resposta.codigoSEFAZ = campos.value(msg + 1);
    m_resposta.mensagemSEFAZ = campos.value(msg + 2);
    return texto;
}

// Builds and creates the folder of a coupon. `chave` must be the 44 digits without "CFe"; with the
// prefix the cuts below would be off by three.
QString TACBrSAT::PastaDoArquivo(const QString& base, const QString& chave) const
{
    QString pasta = base;
    if (!pasta.isEmpty() && !pasta.endsWith(QLatin1Char('/')))
        pasta += QLatin1Char('/');
    // key: state(2) year-month(4) CNPJ(14) ...
    if (m_separarPorCNPJ)
        pasta += chave.mid(6, 14) + QLatin1Char('/');
    // The key has a two-digit year, so "2301" gives "202301/". With both options on, the CNPJ
    // comes first: base/12345678000195/202301/.
    if (m_separarPorMES)
        pasta += QStringLiteral("20") + chave.mid(2, 4) + QLatin1Char('/');
    // Creates the missing parents too. A folder that cannot be made shows up when the caller
    // writes the file.
    QDir().mkpath(pasta);
    return pasta;
}

// Shows the sequence the device functions share: load if needed, take a session number, log, call,
// and hand the answer to TrataResposta. The CNPJ is sent as digits, and the activation code is
// kept out of the log entry.
QString TACBrSAT::AtivarSAT(int subComando, const QString& CNPJ, int cUF)
{
    Inicializar();
    const int sessao = NovaSessao();
    Log(QStringLiteral("AtivarSAT(%1, %2, %3)").arg(subComando).arg(CNPJ).arg(cUF));
    return TrataResposta(QStringLiteral("AtivarSAT"), sessao,
        m_lib->AtivarSAT(sessao, subComando, CodigoAtivacao().constData(),
            Codifica(SoDigitos(CNPJ)).constData(), cUF),
        false);
}

// The certificate is passed as given, without Codifica, and as a C string, so the library sees it
// up to its first zero byte: it has to be in text form. The log gets its size, not its content.
QString TACBrSAT::ComunicarCertificadoICPBRASIL(const QByteArray& certificado)
{
    Inicializar();
    const int sessao = NovaSessao();
    Log(QStringLiteral("ComunicarCertificadoICPBRASIL(%1 bytes)").arg(certificado.size()));
    return TrataResposta(QStringLiteral("ComunicarCertificadoICPBRASIL"), sessao,
        m_lib->ComunicarCertificadoICPBRASIL(
            sessao, CodigoAtivacao().constData(), certificado.constData()),
        false);
}

// Sends the coupon as it stands now and does not clear it afterwards; InicializaCFe does that.
QString TACBrSAT::EnviarDadosVenda()
{
    return EnviarDadosVenda(GerarXMLVenda());
}

// Sends a ready sale document. On code 6000 the device's coupon and key are kept for
// ImprimirExtrato and CancelarUltimaVenda; on another code they stay empty and the caller finds
// the reason in Resposta().
QString TACBrSAT::EnviarDadosVenda(const QString& dadosVenda)
{
    Inicializar();
    const int sessao = NovaSessao();
    Log(QStringLiteral("EnviarDadosVenda -> ") + dadosVenda);
    // The request is saved before it is sent, so it is on disk even if the library does not
    // return. The session names the file, as in ENV-123456.xml, and a failed write does not hold
    // up the sale.
    if (m_salvarEnvio && !m_pastaEnvio.isEmpty()) {
        QDir().mkpath(m_pastaEnvio);
        const QString envio = QDir(m_pastaEnvio).filePath(QStringLiteral("ENV-%1.xml").arg(sessao));
        if (!GravaInteiro(envio, dadosVenda.toUtf8()))
            Log(QStringLiteral("Não foi possível gravar ") + envio);
    }
    // Cleared before the call, so that a sale that fails does not leave the previous coupon
    // looking like its result.
    m_cfeRetornoXML.clear();
    m_chaveRetorno.clear();
    m_arquivoCFeSalvo.clear();
    const QString texto = TrataResposta(QStringLiteral("EnviarDadosVenda"), sessao,
        m_lib->EnviarDadosVenda(
            sessao, CodigoAtivacao().constData(), Codifica(dadosVenda).constData()),
        true);
    if (m_resposta.codigoDeRetorno == 6000) {
        const QStringList& c = m_resposta.RetornoLst;
        // Held in a local until the coupon has been decoded too, so m_chaveRetorno is set only
        // when both fields were accepted.
        const QString chave = ChaveCFe(c.value(8), QStringLiteral("EnviarDadosVenda"));
        m_cfeRetornoXML = CFeDaResposta(c.value(6), QStringLiteral("EnviarDadosVenda"));
        m_chaveRetorno = chave;
        if (m_salvarCFe) {
            // Drops "CFe": the folder cuts and the file name work on the bare 44 digits.
            const QString digitos = m_chaveRetorno.mid(3);
            m_arquivoCFeSalvo = PastaDoArquivo(m_pastaCFeVenda, digitos) + m_prefixoArqCFe + digitos
                + QStringLiteral(".xml");
            // A failed write is logged and not raised, because the sale is already issued by then;
            // its XML stays in m_cfeRetornoXML.
            if (!GravaInteiro(m_arquivoCFeSalvo, m_cfeRetornoXML.toUtf8())) {
                Log(QStringLiteral("Não foi possível gravar ") + m_arquivoCFeSalvo);
                m_arquivoCFeSalvo.clear(); // no file to point at
            }
        }
    }
    return texto;
}

// Prints from the XML kept in memory, so it works with SalvarCFe off. After a sale that failed
// that text is empty and the second exception is raised.
void TACBrSAT::ImprimirExtrato()
{
    if (!m_extrato)
        throw EACBrSATErro(QStringLiteral("Nenhum extrato associado ao componente SAT"));
    if (m_cfeRetornoXML.isEmpty())
        throw EACBrSATErro(QStringLiteral("Nenhum CF-e emitido para imprimir"));
    m_extrato->ImprimirExtrato(m_cfeRetornoXML.toUtf8());
}

// Cancels the sale whose key is in m_chaveRetorno. The document is built from the component's
// settings and not from m_cfe, which InicializaCFe may already have cleared for the next coupon.
QString TACBrSAT::CancelarUltimaVenda()
{
    const QString chave = m_chaveRetorno;
    QString dados;
    QXmlStreamWriter xml(&dados);
    xml.writeStartElement(QStringLiteral("CFeCanc"));
    xml.writeStartElement(QStringLiteral("infCFe"));
    xml.writeAttribute(QStringLiteral("chCanc"), chave);
    xml.writeStartElement(QStringLiteral("ide"));
    xml.writeTextElement(QStringLiteral("CNPJ"), SoDigitos(m_ideCNPJ));
    QByteArray assinatura;
    if (OnGetsignAC)
        OnGetsignAC(assinatura);
    xml.writeTextElement(QStringLiteral("signAC"), QString::fromLatin1(assinatura));
    xml.writeTextElement(QStringLiteral("numeroCaixa"),
        QStringLiteral("%1").arg(m_numeroCaixa, 3, 10, QLatin1Char('0')));
    xml.writeEndElement();
    // These groups are present but empty; the sale to cancel is named by chCanc above.
    xml.writeEmptyElement(QStringLiteral("emit"));
    xml.writeEmptyElement(QStringLiteral("dest"));
    xml.writeEmptyElement(QStringLiteral("total"));
    xml.writeEndElement();
    xml.writeEndElement();
    return CancelarUltimaVenda(chave, dados);
}

// Follows EnviarDadosVenda but has result fields of its own, so the XML and key of the sale remain
// available after it. Success is code 7000 here, not 6000.
QString TACBrSAT::CancelarUltimaVenda(const QString& chave, const QString& dadosCancelamento)
{
    Inicializar();
    const int sessao = NovaSessao();
    Log(QStringLiteral("CancelarUltimaVenda(%1) -> %2").arg(chave, dadosCancelamento));
    m_cfeCancRetornoXML.clear();
    m_chaveCancRetorno.clear();
    m_arquivoCFeCancSalvo.clear();
    const QString texto = TrataResposta(QStringLiteral("CancelarUltimaVenda"), sessao,
        m_lib->CancelarUltimaVenda(sessao, CodigoAtivacao().constData(),
            Codifica(chave).constData(), Codifica(dadosCancelamento).constData()),
        true);
    if (m_resposta.codigoDeRetorno == 7000) {
        const QStringList& c = m_resposta.RetornoLst;
        // Hides the parameter of the same name: this is the key the device answered with, at index
        // 8 as in a sale, and it names the cancellation's own file.
        const QString chave = ChaveCFe(c.value(8), QStringLiteral("CancelarUltimaVenda"));
        m_cfeCancRetornoXML = CFeDaResposta(c.value(6), QStringLiteral("CancelarUltimaVenda"));
        m_chaveCancRetorno = chave;
        if (m_salvarCFeCanc) {
            const QString digitos = m_chaveCancRetorno.mid(3);
            m_arquivoCFeCancSalvo = PastaDoArquivo(m_pastaCFeCancelamento, digitos)
                + m_prefixoArqCFeCanc + digitos + QStringLiteral(".xml");
            // As with a sale, the device has already done its part, so a failed write is logged
            // and the XML stays in memory.
            if (!GravaInteiro(m_arquivoCFeCancSalvo, m_cfeCancRetornoXML.toUtf8())) {
                Log(QStringLiteral("Não foi possível gravar ") + m_arquivoCFeCancSalvo);
                m_arquivoCFeCancSalvo.clear(); // no file to point at
            }
        }
    }
    return texto;
}

// Sends no activation code, so it works before OnGetcodigoDeAtivacao is set.
QString TACBrSAT::ConsultarSAT()
{
    Inicializar();
    const int sessao = NovaSessao();
    Log(QStringLiteral("ConsultarSAT"));
    return TrataResposta(
        QStringLiteral("ConsultarSAT"), sessao, m_lib->ConsultarSAT(sessao), false);
}

QString TACBrSAT::ConsultarNumeroSessao(int cNumeroDeSessao)
{
    Inicializar();
    const int sessao = NovaSessao();
    Log(QStringLiteral("ConsultarNumeroSessao(%1)").arg(cNumeroDeSessao));
    const char* resposta
        = m_lib->ConsultarNumeroSessao(sessao, CodigoAtivacao().constData(), cNumeroDeSessao);
    // The answer repeats the consulted session's own answer.
    const QString texto = Decodifica(resposta);
    // An answer that starts with the consulted number is that session's own, and TrataResposta
    // must then expect that number. Consulting 123456 under the new session 654321 accepts
    // "123456|..." as the old answer and "654321|..." as an answer about the query itself.
    const int lida = texto.section(QLatin1Char('|'), 0, 0).toInt();
    // Codes beginning with 06 or 07 are those of a sale or a cancellation, whose message sits one
    // field later. The test is made on the text, where the leading zero is still present. Only
    // Resposta() is filled: the kept coupon and key do not change.
    return TrataResposta(QStringLiteral("ConsultarNumeroSessao"),
        lida == cNumeroDeSessao ? cNumeroDeSessao : sessao, resposta,
        texto.section(QLatin1Char('|'), 1, 1).startsWith(QLatin1String("06"))
            || texto.section(QLatin1Char('|'), 1, 1).startsWith(QLatin1String("07")));
}

// Sends just the fields that the chosen interface, addressing and proxy use, so values left in
// m_rede from another choice do not reach the device.
QString TACBrSAT::ConfigurarInterfaceDeRede()
{
    Inicializar();
    const int sessao = NovaSessao();
    QString dados;
    QXmlStreamWriter xml(&dados);
    xml.writeStartElement(QStringLiteral("config"));
    xml.writeTextElement(QStringLiteral("tipoInter"),
        m_rede.tipoInter == TACBrSATTipoInterface::infWIFI ? QStringLiteral("WIFI")
                                                           : QStringLiteral("ETHE"));
    if (m_rede.tipoInter == TACBrSATTipoInterface::infWIFI) {
        // Indexed by TACBrSATSeguranca: segWPA2 is 3 and gives "WPA2". Table and enum must keep
        // the same order and length, or the index picks a wrong name or runs past the end.
        static const char* const seg[]
            = { "NONE", "WEP", "WPA", "WPA2", "WPA-PERSONAL", "WPA-ENTERPRISE" };
        xml.writeTextElement(QStringLiteral("SSID"), m_rede.SSID);
        xml.writeTextElement(
            QStringLiteral("seg"), QLatin1String(seg[static_cast<int>(m_rede.seg)]));
        xml.writeTextElement(QStringLiteral("codigo"), m_rede.codigo);
    }
    // Indexed by TACBrSATTipoLan under the same rule: lanIPFIX is 2 and gives "IPFIX".
    static const char* const lan[] = { "DHCP", "PPPoE", "IPFIX" };
    xml.writeTextElement(
        QStringLiteral("tipoLan"), QLatin1String(lan[static_cast<int>(m_rede.tipoLan)]));
    // A fixed address needs the whole set of addresses, PPPoE needs a login, and DHCP adds
    // nothing.
    if (m_rede.tipoLan == TACBrSATTipoLan::lanIPFIX) {
        xml.writeTextElement(QStringLiteral("lanIP"), m_rede.lanIP);
        xml.writeTextElement(QStringLiteral("lanMask"), m_rede.lanMask);
        xml.writeTextElement(QStringLiteral("lanGW"), m_rede.lanGW);
        xml.writeTextElement(QStringLiteral("lanDNS1"), m_rede.lanDNS1);
        xml.writeTextElement(QStringLiteral("lanDNS2"), m_rede.lanDNS2);
    } else if (m_rede.tipoLan == TACBrSATTipoLan::lanPPPoE) {
        xml.writeTextElement(QStringLiteral("usuario"), m_rede.usuario);
        xml.writeTextElement(QStringLiteral("senha"), m_rede.senha);
    }
    xml.writeTextElement(QStringLiteral("proxy"), QString::number(m_rede.proxy));
    // The number itself has just been written, so the device is told of 0, no proxy, as well; the
    // details follow for other values.
    if (m_rede.proxy != 0) {
        xml.writeTextElement(QStringLiteral("proxy_ip"), m_rede.proxy_ip);
        xml.writeTextElement(QStringLiteral("proxy_porta"), QString::number(m_rede.proxy_porta));
        xml.writeTextElement(QStringLiteral("proxy_user"), m_rede.proxy_user);
        xml.writeTextElement(QStringLiteral("proxy_senha"), m_rede.proxy_senha);
    }
    xml.writeEndElement();
    Log(QStringLiteral("ConfigurarInterfaceDeRede -> ") + dados);
    return TrataResposta(QStringLiteral("ConfigurarInterfaceDeRede"), sessao,
        m_lib->ConfigurarInterfaceDeRede(
            sessao, CodigoAtivacao().constData(), Codifica(dados).constData()),
        false);
}

// Both arguments go out as the caller formed them: unlike in AtivarSAT the CNPJ is not reduced to
// digits, and the signature bytes do not pass through Codifica.
QString TACBrSAT::AssociarAssinatura(const QString& CNPJvalue, const QByteArray& assinaturaCNPJs)
{
    Inicializar();
    const int sessao = NovaSessao();
    Log(QStringLiteral("AssociarAssinatura(%1)").arg(CNPJvalue));
    return TrataResposta(QStringLiteral("AssociarAssinatura"), sessao,
        m_lib->AssociarAssinatura(sessao, CodigoAtivacao().constData(),
            Codifica(CNPJvalue).constData(), assinaturaCNPJs.constData()),
        false);
}
