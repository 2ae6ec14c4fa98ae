// A simulated SAT device behind the standard SAT library functions, for tests and
// demonstrations: its state lives in SATSIM_DIR (else beside the library).
#include "dfe/DFeAssinatura.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>
#include <QXmlStreamReader>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

namespace {

// Answers the SAT library calls from a JSON state file instead of a device. Each exported function
// takes this lock, loads the state, does its work and returns a pointer into g_resposta. Those
// that need the activation code pass through Verifica first, and Responde saves the state together
// with the answer of the session. Activation creates the signing key and must come first; a sale
// or a cancellation also needs an associated signature. Sales are parsed, totalled, completed with
// a new key and signed, and the last one is kept so that it can be cancelled. A separate fault
// file changes the behaviour.
std::mutex g_trava;
// Holding the bytes here lets the C functions return a plain pointer that the caller must not
// free.
QByteArray g_resposta; // the last answer, valid until the next call

// Looks in order at SATSIM_DIR, the folder of the loaded library and the current folder. State,
// fault file, key and certificate all live in the folder found.
QString PastaEstado()
{
    const QByteArray env = qgetenv("SATSIM_DIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    Dl_info info {};
    // dladdr finds the loaded file that contains a given address, so the address of a function of
    // this library leads to the library's own path.
    if (dladdr(reinterpret_cast<void*>(&PastaEstado), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QDir::currentPath();
}

QString ArquivoEstado()
{
    return PastaEstado() + QStringLiteral("/satsim.json");
}

// A missing file or one that is not a JSON object gives an empty object, which the rest reads as a
// device not yet activated or as no faults set.
QJsonObject LeJson(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

void GravaEstado(const QJsonObject& estado)
{
    // SATSIM_DIR may name a folder that does not exist yet.
    QDir().mkpath(PastaEstado());
    QFile f(ArquivoEstado());
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QJsonDocument(estado).toJson());
}

// The fault file: "bloqueado", "ocupado", "resposta_ilegivel", "cfe_com_dtd" (a document
// type declaration before the coupon answered) (booleans), "deslocamento_minutos" (the
// device clock ahead of the host's) and "chave_resposta" (the key field of a sale's or
// cancellation's answer, in place of "CFe" and the key).
QJsonObject Falhas()
{
    // Read from disk at each use, so a test can switch faults on and off between calls without
    // loading the library again.
    return LeJson(PastaEstado() + QStringLiteral("/falhas.json"));
}

// The key field of an answer: "CFe" and the key, unless the fault file says otherwise.
QString CampoChave(const QString& chave)
{
    const QJsonValue falsa = Falhas().value(QStringLiteral("chave_resposta"));
    return falsa.isString() ? falsa.toString() : QStringLiteral("CFe") + chave;
}

// The coupon as answered: with a document type declaration when the fault file asks.
QString ComFalhas(const QString& cfe)
{
    // Callers apply this to the coupon already signed, so the declaration is outside what the
    // signature was made over. TExtratoCFe::Ler refuses such a document.
    if (!Falhas().value(QStringLiteral("cfe_com_dtd")).toBool())
        return cfe;
    return QStringLiteral("<!DOCTYPE CFe [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>")
        + cfe;
}

QDateTime Agora()
{
    // Whole minutes only: 1.5 counts as 1, and a negative value sets the clock back. Sale and
    // cancellation both use this clock, so moving it between them by 31 minutes reaches the
    // cancellation time limit.
    return QDateTime::currentDateTime().addSecs(
        qint64(Falhas().value(QStringLiteral("deslocamento_minutos")).toDouble()) * 60);
}

// Stores the answer of a session so ConsultarNumeroSessao can repeat it.
const char* Responde(QJsonObject& estado, int sessao, const QString& texto)
{
    // QJsonObject is a value, so sessoes is a copy that must be inserted back to change estado. A
    // session number used twice keeps only its latest answer.
    QJsonObject sessoes = estado.value(QStringLiteral("sessoes")).toObject();
    sessoes.insert(QString::number(sessao), texto);
    estado.insert(QStringLiteral("sessoes"), sessoes);
    GravaEstado(estado);
    g_resposta = texto.toUtf8();
    // The fault replaces only what is returned now. The good text was saved above, so
    // ConsultarNumeroSessao can still recover it, as after a damaged answer from a device.
    if (Falhas().value(QStringLiteral("resposta_ilegivel")).toBool())
        g_resposta = QByteArray("\x01\x02???");
    return g_resposta.constData();
}

// Unlike Responde, this writes no state: a call refused by Verifica leaves no trace under its
// session number.
const char* RespostaSimples(int sessao, const QString& codigo, const QString& mensagem)
{
    // the sale and cancellation answers carry a 4-digit code before the message
    const bool venda
        = codigo.startsWith(QLatin1String("06")) || codigo.startsWith(QLatin1String("07"));
    // Session 123 with code 06002 gives "123|06002|0000|message|||", while code 11002 gives
    // "123|11002|message|||".
    g_resposta = QStringLiteral("%1|%2|%3%4|||")
                     .arg(sessao)
                     .arg(codigo, venda ? QStringLiteral("0000|") : QString(), mensagem)
                     .toUtf8();
    return g_resposta.constData();
}

// Common checks of the functions that take the activation code: prefix + 001 wrong
// code, 002 not activated, 003 signature not associated (when asked).
bool Verifica(const QJsonObject& estado, int sessao, const char* codigo, const QString& prefixo,
    bool exigeAssinatura, const char** resposta)
{
    // The order decides which refusal is seen, as the first one wins: blocked (098), busy (099),
    // not activated, wrong code, no signature. *resposta is written only when the result is false.
    const QJsonObject falhas = Falhas();
    if (falhas.value(QStringLiteral("bloqueado")).toBool()) {
        *resposta = RespostaSimples(
            sessao, prefixo + QStringLiteral("098"), QStringLiteral("SAT bloqueado"));
        return false;
    }
    if (falhas.value(QStringLiteral("ocupado")).toBool()) {
        *resposta = RespostaSimples(
            sessao, prefixo + QStringLiteral("099"), QStringLiteral("SAT em processamento"));
        return false;
    }
    if (!estado.value(QStringLiteral("ativado")).toBool()) {
        *resposta = RespostaSimples(
            sessao, prefixo + QStringLiteral("002"), QStringLiteral("SAT ainda não ativado"));
        return false;
    }
    // A null code counts as empty text, so it matches only a device activated with an empty code.
    if (QString::fromUtf8(codigo ? codigo : "")
        != estado.value(QStringLiteral("codigo")).toString()) {
        *resposta = RespostaSimples(
            sessao, prefixo + QStringLiteral("001"), QStringLiteral("Código de ativação inválido"));
        return false;
    }
    if (exigeAssinatura && estado.value(QStringLiteral("assinatura")).toString().isEmpty()) {
        *resposta = RespostaSimples(sessao, prefixo + QStringLiteral("003"),
            QStringLiteral("Assinatura do AC não associada"));
        return false;
    }
    return true;
}

// Modulo 11 check digit of a CF-e key (weights 2..9 from the right).
int DigitoModulo11(const QString& numeros)
{
    // For "123" the sum is 3*2 + 2*3 + 1*4 = 16, the rest of 16 by 11 is 5 and the digit is 6. The
    // text must hold digits only.
    int soma = 0, peso = 2;
    for (int i = numeros.size() - 1; i >= 0; --i) {
        soma += numeros.at(i).digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    // Rests 0 and 1 would give 11 and 10, which are not single digits, so both become 0.
    return resto < 2 ? 0 : 11 - resto;
}

qint64 Centavos(const QString& valor)
{
    // Rounding is needed because 1.15 * 100 gives slightly less than 115 in binary floating point,
    // and a plain cast would lose a cent.
    return qRound64(valor.toDouble() * 100);
}

// What LeVenda found in a sale. Amounts are whole cents, so totals and payments compare exactly,
// and an empty erro means the sale is accepted.
struct Venda {
    QString cnpjSwHouse, signAC, cnpjEmit, xml;
    int numeroCaixa = 0;
    qint64 totalItens = 0, pagos = 0;
    int itens = 0;
    QString erro;
};

// Reads what the device needs from the sale data and checks its structure.
Venda LeVenda(const QString& dados)
{
    Venda v;
    QXmlStreamReader xml(dados);
    QStringList caminho;
    qint64 qProdTimesPreco = 0, desconto = 0, outros = 0;
    double qCom = 0, vUnCom = 0;
    bool temInf = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            caminho << xml.name().toString();
            const QString c = caminho.join(QLatin1Char('/'));
            if (c == QLatin1String("CFe/infCFe"))
                temInf = true;
            if (caminho.last() == QLatin1String("det")) {
                ++v.itens;
                // Values start afresh with each item; otherwise an item without a discount would
                // inherit that of the item before it.
                qCom = vUnCom = 0;
                desconto = outros = 0;
            }
        } else if (xml.isCharacters() && !xml.isWhitespace()) {
            const QString c = caminho.join(QLatin1Char('/'));
            const QString t = xml.text().toString();
            if (c == QLatin1String("CFe/infCFe/ide/CNPJ"))
                v.cnpjSwHouse = t;
            else if (c == QLatin1String("CFe/infCFe/ide/signAC"))
                v.signAC = t;
            else if (c == QLatin1String("CFe/infCFe/ide/numeroCaixa"))
                v.numeroCaixa = t.toInt();
            else if (c == QLatin1String("CFe/infCFe/emit/CNPJ"))
                v.cnpjEmit = t;
            else if (c.endsWith(QLatin1String("det/prod/qCom")))
                qCom = t.toDouble();
            else if (c.endsWith(QLatin1String("det/prod/vUnCom")))
                vUnCom = t.toDouble();
            else if (c.endsWith(QLatin1String("det/prod/vDesc")))
                desconto = Centavos(t);
            else if (c.endsWith(QLatin1String("det/prod/vOutro")))
                outros = Centavos(t);
            else if (c.endsWith(QLatin1String("pgto/MP/vMP")))
                v.pagos += Centavos(t);
        } else if (xml.isEndElement()) {
            // The sum waits for the end tag, when all the fields of the item have been read, so
            // their order inside prod does not matter.
            if (caminho.last() == QLatin1String("det")) {
                // the product value is truncated to the cent
                qProdTimesPreco = qint64(qCom * vUnCom * 100 + 1e-6);
                // A product of 1000 cents with 100 of discount and 50 of surcharge adds 950.
                v.totalItens += qProdTimesPreco - desconto + outros;
            }
            caminho.removeLast();
        }
    }
    // Only the first problem is reported, with malformed XML first because the other values are
    // then incomplete. Payments above the total pass, since the customer may receive change.
    if (xml.hasError())
        v.erro = QStringLiteral("XML mal formado: ") + xml.errorString();
    else if (!temInf)
        v.erro = QStringLiteral("Grupo infCFe ausente");
    else if (v.itens == 0)
        v.erro = QStringLiteral("Nenhum item informado");
    else if (v.cnpjSwHouse.size() != 14)
        v.erro = QStringLiteral("CNPJ da software house inválido");
    else if (v.pagos < v.totalItens)
        v.erro = QStringLiteral("Valor dos pagamentos menor que o total do CF-e");
    return v;
}

// Built from integers, so no rounding takes part: 1205 gives 12 and a rest of 5, padded to
// "12.05". Meant for amounts of zero or more.
QString Dinheiro(qint64 centavos)
{
    return QString::number(centavos / 100) + QLatin1Char('.')
        + QStringLiteral("%1").arg(centavos % 100, 2, 10, QLatin1Char('0'));
}

// The key: state, year-month, CNPJ, model 59, serial, number, random code, digit.
QString Chave(const QJsonObject& estado, const QDateTime& quando, int numero)
{
    // The parts have 2 + 4 + 14 + 2 + 9 + 6 + 6 = 43 digits, and the check digit makes 44. This
    // holds for a CNPJ of up to 14 digits, a serial of 9 and a number of up to 999999.
    const QString base = QStringLiteral("35") + quando.toString(QStringLiteral("yyMM"))
        + estado.value(QStringLiteral("cnpj")).toString().rightJustified(14, QLatin1Char('0'))
        + QStringLiteral("59") + estado.value(QStringLiteral("serial")).toString()
        + QStringLiteral("%1").arg(numero, 6, 10, QLatin1Char('0'))
        + QStringLiteral("%1").arg(
            QRandomGenerator::global()->bounded(1000000), 6, 10, QLatin1Char('0'));
    return base + QString::number(DigitoModulo11(base));
}

// The completed coupon: the sent infCFe with its identification and totals added.
QString CompletaCFe(const QString& dados, const QString& chave, const QDateTime& quando, int numero,
    const QString& serial, qint64 total)
{
    QString corpo = dados;
    const int ini = corpo.indexOf(QLatin1String("<infCFe"));
    const int fimTag = corpo.indexOf(QLatin1Char('>'), ini);
    // Both positions are tested before use, since replacing from a negative index would not touch
    // the right place. An empty result means that no infCFe start tag was found.
    if (ini < 0 || fimTag < 0)
        return {};
    // The whole start tag is replaced, so attributes sent by the application are dropped. The Id
    // carries the key with the "CFe" prefix that receipt readers remove.
    corpo.replace(ini, fimTag - ini + 1,
        QStringLiteral("<infCFe Id=\"CFe%1\" versao=\"0.07\" versaoDadosEnt=\"0.07\">").arg(chave));
    const QString ide = QStringLiteral("<ide><cUF>35</cUF><cNF>%1</cNF><mod>59</mod>"
                                       "<nserieSAT>%2</nserieSAT><nCFe>%3</nCFe><dEmi>%4</dEmi>"
                                       "<hEmi>%5</hEmi><cDV>%6</cDV>")
                            .arg(chave.mid(35, 6), serial)
                            .arg(numero, 6, 10, QLatin1Char('0'))
                            .arg(quando.toString(QStringLiteral("yyyyMMdd")),
                                quando.toString(QStringLiteral("HHmmss")), chave.right(1));
    // The device's fields go first inside ide and the ones sent by the application stay after
    // them. Only a start tag written exactly as <ide> is matched.
    corpo.replace(QLatin1String("<ide>"), ide);
    const int tot = corpo.indexOf(QLatin1String("<total"));
    const int fimTot = corpo.indexOf(QLatin1Char('>'), tot);
    // A self-closed <total/> has no inside to insert into, so it is replaced: 1250 cents give
    // <total><vCFe>12.50</vCFe></total>. An open <total> gets vCFe right after its start tag, and
    // a coupon without either is left unchanged.
    if (tot >= 0 && fimTot >= 0 && corpo.at(fimTot - 1) == QLatin1Char('/'))
        corpo.replace(tot, fimTot - tot + 1,
            QStringLiteral("<total><vCFe>%1</vCFe></total>").arg(Dinheiro(total)));
    else if (tot >= 0)
        corpo.insert(fimTot + 1, QStringLiteral("<vCFe>%1</vCFe>").arg(Dinheiro(total)));
    return corpo;
}

// The device's own key, made at activation: a PKCS#12 (key and self-signed
// certificate) in the state folder, and the certificate as PEM for whoever checks
// the coupons it signs.
const char kSenhaChave[] = "satsim";

QString ArquivoChave()
{
    return PastaEstado() + QStringLiteral("/chave_sat.p12");
}

bool CriaChave(const QString& cnpj, const QString& serial)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> chave(EVP_RSA_gen(2048), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!chave || !cert)
        return false;
    // X.509 counts versions from zero, so 2 means version 3.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial.toLong());
    // The validity starts a day back, so a checker whose clock is a little behind does not find
    // the certificate not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24 * 3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
    X509_set_pubkey(cert.get(), chave.get());
    X509_NAME* nome = X509_get_subject_name(cert.get());
    const QByteArray cn = (QStringLiteral("SAT ") + serial + QStringLiteral(":") + cnpj).toUtf8();
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8,
        reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    // Issuer equal to subject makes the certificate self-signed. It must be set before X509_sign,
    // as the signature covers every field filled in above.
    X509_set_issuer_name(cert.get(), nome);
    if (X509_sign(cert.get(), chave.get(), EVP_sha256()) <= 0)
        return false;
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(
        PKCS12_create(kSenhaChave, "SAT", chave.get(), cert.get(), nullptr, 0, 0, 0, 0, 0),
        PKCS12_free);
    if (!p12)
        return false;
    // A null pointer tells i2d_PKCS12 to allocate the buffer itself, so it is copied into a
    // QByteArray and then released with OPENSSL_free.
    unsigned char* der = nullptr;
    const int tamanho = i2d_PKCS12(p12.get(), &der);
    if (tamanho <= 0)
        return false;
    const QByteArray bytes(reinterpret_cast<const char*>(der), tamanho);
    OPENSSL_free(der);
    QDir().mkpath(PastaEstado());
    QFile f(ArquivoChave());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_X509(bio.get(), cert.get());
    char* pem = nullptr;
    // pem points into the memory of the BIO and is not a copy: it must be written before bio is
    // destroyed and must not be freed here.
    const long n = BIO_get_mem_data(bio.get(), &pem);
    QFile p(PastaEstado() + QStringLiteral("/certificado_sat.pem"));
    // Failing to write the certificate fails the whole creation, even with the key file in place.
    // AtivarSAT then leaves the device inactive, and a new attempt overwrites both files.
    return p.open(QIODevice::WriteOnly | QIODevice::Truncate) && p.write(pem, n) == n;
}

// The coupon signed by the device over its infCFe (RSA-SHA256); empty when the key
// is gone or the coupon cannot be signed.
QString Assina(const QString& cfe)
{
    QFile f(ArquivoChave());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A signing failure becomes an empty text, which the sale and the cancellation turn into their
    // 099 answers; the exception does not cross the C interface.
    try {
        return QString::fromUtf8(
            AssinarXMLEnvelopado(cfe.toUtf8(), "infCFe", TDFeAlgoritmoAssinatura::rsaSha256,
                f.readAll(), kSenhaChave, QStringLiteral("do SAT")));
    } catch (const EDFeAssinatura&) {
        return {};
    }
}

} // namespace

extern "C" {

const char* AtivarSAT(
    int numeroSessao, int subComando, const char* codigoDeAtivacao, const char* CNPJ, int cUF)
{
    std::lock_guard<std::mutex> guarda(g_trava);
    Q_UNUSED(subComando);
    Q_UNUSED(cUF);
    QJsonObject estado = LeJson(ArquivoEstado());
    // A second activation changes neither key, code nor counter; only the session's answer is
    // recorded.
    if (estado.value(QStringLiteral("ativado")).toBool())
        return Responde(
            estado, numeroSessao, QStringLiteral("%1|04003|SAT já ativado|||").arg(numeroSessao));
    const QString cnpj = QString::fromUtf8(CNPJ ? CNPJ : "");
    const QString serial = QStringLiteral("900004019");
    // The key is made before estado is touched, so a failure here is answered and saved with the
    // device still inactive.
    if (!CriaChave(cnpj, serial))
        return Responde(estado, numeroSessao,
            QStringLiteral("%1|04099|Falha ao gerar a chave do SAT|||").arg(numeroSessao));
    estado.insert(QStringLiteral("ativado"), true);
    estado.insert(
        QStringLiteral("codigo"), QString::fromUtf8(codigoDeAtivacao ? codigoDeAtivacao : ""));
    estado.insert(QStringLiteral("cnpj"), cnpj);
    estado.insert(QStringLiteral("serial"), serial);
    // The counter holds the last number used, so the first coupon gets 000001.
    estado.insert(QStringLiteral("contador"), 0);
    return Responde(
        estado, numeroSessao, QStringLiteral("%1|04000|Ativado corretamente|||").arg(numeroSessao));
}

const char* ComunicarCertificadoICPBRASIL(
    int numeroSessao, const char* codigoDeAtivacao, const char* certificado)
{
    std::lock_guard<std::mutex> guarda(g_trava);
    QJsonObject estado = LeJson(ArquivoEstado());
    const char* resposta = nullptr;
    if (!Verifica(estado, numeroSessao, codigoDeAtivacao, QStringLiteral("05"), false, &resposta))
        return resposta;
    // The certificate is read as C text up to the first zero byte. Only its MD5 and size enter the
    // state, not the certificate itself.
    const QByteArray bytes(certificado ? certificado : "");
    estado.insert(QStringLiteral("certificado_md5"),
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
    estado.insert(QStringLiteral("certificado_tamanho"), bytes.size());
    return Responde(estado, numeroSessao,
        QStringLiteral("%1|05000|Certificado transmitido com sucesso|||").arg(numeroSessao));
}

const char* AssociarAssinatura(int numeroSessao, const char* codigoDeAtivacao,
    const char* CNPJvalue, const char* assinaturaCNPJs)
{
    std::lock_guard<std::mutex> guarda(g_trava);
    QJsonObject estado = LeJson(ArquivoEstado());
    const char* resposta = nullptr;
    // The signature is not demanded here because this is the call that registers it; asking for it
    // would make association impossible.
    if (!Verifica(estado, numeroSessao, codigoDeAtivacao, QStringLiteral("13"), false, &resposta))
        return resposta;
    // Of a longer value, such as two CNPJs joined in 28 digits, only the first 14 are kept.
    estado.insert(
        QStringLiteral("cnpj_swhouse"), QString::fromUtf8(CNPJvalue ? CNPJvalue : "").left(14));
    // Verifica treats an empty signature as not associated, so sales stay refused with 06003 after
    // such a call.
    estado.insert(
        QStringLiteral("assinatura"), QString::fromUtf8(assinaturaCNPJs ? assinaturaCNPJs : ""));
    return Responde(estado, numeroSessao,
        QStringLiteral("%1|13000|Assinatura do AC Registrada|||").arg(numeroSessao));
}

const char* EnviarDadosVenda(int numeroSessao, const char* codigoDeAtivacao, const char* dadosVenda)
{
    std::lock_guard<std::mutex> guarda(g_trava);
    QJsonObject estado = LeJson(ArquivoEstado());
    const char* resposta = nullptr;
    if (!Verifica(estado, numeroSessao, codigoDeAtivacao, QStringLiteral("06"), true, &resposta))
        return resposta;
    const QString dados = QString::fromUtf8(dadosVenda ? dadosVenda : "");
    // Validation comes before a number is taken, so a refused sale leaves no gap in the sequence.
    const Venda v = LeVenda(dados);
    if (!v.erro.isEmpty())
        return Responde(estado, numeroSessao,
            QStringLiteral("%1|06010|1999|Erro de validação do conteúdo. %2|||")
                .arg(numeroSessao)
                .arg(v.erro));
    // Taken once, so the month in the key, the date and time in the coupon and those in the answer
    // cannot disagree.
    const QDateTime quando = Agora();
    const int numero = estado.value(QStringLiteral("contador")).toInt() + 1;
    const QString chave = Chave(estado, quando, numero);
    const QString cfe = Assina(CompletaCFe(dados, chave, quando, numero,
        estado.value(QStringLiteral("serial")).toString(), v.totalItens));
    if (cfe.isEmpty())
        return Responde(estado, numeroSessao,
            QStringLiteral("%1|06099|1999|Erro desconhecido na emissão. CF-e não assinado|||")
                .arg(numeroSessao));
    // The number is stored only now, after signing worked; a failed signature leaves it free for
    // the next sale.
    estado.insert(QStringLiteral("contador"), numero);
    // This replaces the record of the sale before, which from here on can no longer be cancelled.
    // The new record has no "cancelada" mark.
    QJsonObject ultima;
    ultima.insert(QStringLiteral("chave"), chave);
    ultima.insert(QStringLiteral("quando"), quando.toString(Qt::ISODate));
    ultima.insert(QStringLiteral("total"), Dinheiro(v.totalItens));
    estado.insert(QStringLiteral("ultima_venda"), ultima);
    // Base64 never contains a bar, so the coupon fits in one field of the bar-separated answer.
    // CampoChave may alter the key shown here, but ultima_venda keeps the real one.
    const QString texto
        = QStringLiteral("%1|06000|0000|Emitido com sucesso + conteúdo notas.|||%2|%3|%4|%5||")
              .arg(numeroSessao)
              .arg(QString::fromLatin1(ComFalhas(cfe).toUtf8().toBase64()),
                  quando.toString(QStringLiteral("yyyyMMddHHmmss")), CampoChave(chave),
                  Dinheiro(v.totalItens));
    return Responde(estado, numeroSessao, texto);
}

const char* CancelarUltimaVenda(int numeroSessao, const char* codigoDeAtivacao, const char* chave,
    const char* dadosCancelamento)
{
    std::lock_guard<std::mutex> guarda(g_trava);
    QJsonObject estado = LeJson(ArquivoEstado());
    const char* resposta = nullptr;
    if (!Verifica(estado, numeroSessao, codigoDeAtivacao, QStringLiteral("07"), true, &resposta))
        return resposta;
    const QJsonObject ultima = estado.value(QStringLiteral("ultima_venda")).toObject();
    QString pedida = QString::fromUtf8(chave ? chave : "");
    // The key is accepted with or without its "CFe" prefix, while the state holds it without.
    if (pedida.startsWith(QLatin1String("CFe")))
        pedida = pedida.mid(3);
    // Three cases share one refusal: no sale recorded, a last sale already cancelled, or a key
    // that is not that of the last sale.
    if (ultima.isEmpty() || ultima.value(QStringLiteral("cancelada")).toBool()
        || pedida != ultima.value(QStringLiteral("chave")).toString())
        return Responde(estado, numeroSessao,
            QStringLiteral("%1|07007|1218|Chave de acesso não corresponde ao último CF-e|||")
                .arg(numeroSessao));
    const QDateTime vendida
        = QDateTime::fromString(ultima.value(QStringLiteral("quando")).toString(), Qt::ISODate);
    const QDateTime agora = Agora();
    // The limit itself is still allowed: 1800 seconds pass and 1801 are refused.
    if (vendida.secsTo(agora) > 30 * 60)
        return Responde(estado, numeroSessao,
            QStringLiteral("%1|07007|1412|Cancelamento fora do prazo de 30 minutos|||")
                .arg(numeroSessao));
    // Cancellations draw from the same counter as sales: cancelling sale 5 issues coupon 6, with a
    // key of its own.
    const int numero = estado.value(QStringLiteral("contador")).toInt() + 1;
    const QString chaveCanc = Chave(estado, agora, numero);
    QString corpo = QString::fromUtf8(dadosCancelamento ? dadosCancelamento : "");
    const int ini = corpo.indexOf(QLatin1String("<infCFe"));
    const int fim = corpo.indexOf(QLatin1Char('>'), ini);
    if (ini < 0 || fim < 0)
        return Responde(estado, numeroSessao,
            QStringLiteral("%1|07010|1999|Erro de validação do conteúdo. Grupo infCFe ausente|||")
                .arg(numeroSessao));
    // Id identifies the new cancellation coupon and chCanc the sale it cancels. As in a sale, the
    // start tag sent by the application is replaced whole.
    corpo.replace(ini, fim - ini + 1,
        QStringLiteral("<infCFe Id=\"CFe%1\" chCanc=\"CFe%2\" versao=\"0.07\">")
            .arg(chaveCanc, pedida));
    corpo = Assina(corpo);
    if (corpo.isEmpty())
        return Responde(estado, numeroSessao,
            QStringLiteral("%1|07099|1999|Erro desconhecido no cancelamento. CF-e não assinado|||")
                .arg(numeroSessao));
    // The record is marked, not removed, so a second cancellation of the same sale is refused. As
    // with sales, state changes only after signing worked.
    QJsonObject nova = ultima;
    nova.insert(QStringLiteral("cancelada"), true);
    estado.insert(QStringLiteral("ultima_venda"), nova);
    estado.insert(QStringLiteral("contador"), numero);
    return Responde(estado, numeroSessao,
        QStringLiteral("%1|07000|0000|Cupom cancelado com sucesso + conteúdo CF-e-SAT "
                       "cancelado.|||%2|%3|%4|%5||")
            .arg(numeroSessao)
            .arg(QString::fromLatin1(ComFalhas(corpo).toUtf8().toBase64()),
                agora.toString(QStringLiteral("yyyyMMddHHmmss")), CampoChave(chaveCanc),
                ultima.value(QStringLiteral("total")).toString()));
}

const char* ConsultarSAT(int numeroSessao)
{
    std::lock_guard<std::mutex> guarda(g_trava);
    QJsonObject estado = LeJson(ArquivoEstado());
    // Takes no activation code and skips Verifica, so it answers 08000 even when the device is
    // inactive or the fault file says blocked or busy.
    return Responde(
        estado, numeroSessao, QStringLiteral("%1|08000|SAT em operação|||").arg(numeroSessao));
}

const char* ConsultarNumeroSessao(
    int numeroSessao, const char* codigoDeAtivacao, int cNumeroDeSessao)
{
    std::lock_guard<std::mutex> guarda(g_trava);
    QJsonObject estado = LeJson(ArquivoEstado());
    const char* resposta = nullptr;
    if (!Verifica(estado, numeroSessao, codigoDeAtivacao, QStringLiteral("11"), false, &resposta))
        return resposta;
    // cNumeroDeSessao is the session being asked about and numeroSessao that of this call. The
    // stored text is returned as it was, so it begins with the older number.
    const QString anterior = estado.value(QStringLiteral("sessoes"))
                                 .toObject()
                                 .value(QString::number(cNumeroDeSessao))
                                 .toString();
    // Calls refused by Verifica and answers made by RespostaSimples were never stored, so their
    // sessions are reported as nonexistent.
    if (anterior.isEmpty())
        return RespostaSimples(
            numeroSessao, QStringLiteral("11003"), QStringLiteral("Sessão não existe"));
    // Bypasses Responde, so the repeated answer is not stored again under this session and the
    // unreadable-answer fault does not touch it.
    g_resposta = anterior.toUtf8();
    return g_resposta.constData();
}

const char* ConfigurarInterfaceDeRede(
    int numeroSessao, const char* codigoDeAtivacao, const char* dadosConfiguracao)
{
    std::lock_guard<std::mutex> guarda(g_trava);
    QJsonObject estado = LeJson(ArquivoEstado());
    const char* resposta = nullptr;
    if (!Verifica(estado, numeroSessao, codigoDeAtivacao, QStringLiteral("12"), false, &resposta))
        return resposta;
    // The settings are kept as the text received; they are neither parsed nor applied to the
    // host's network.
    estado.insert(
        QStringLiteral("rede"), QString::fromUtf8(dadosConfiguracao ? dadosConfiguracao : ""));
    return Responde(estado, numeroSessao,
        QStringLiteral("%1|12000|Rede Configurada com Sucesso|||").arg(numeroSessao));
}

} // extern "C"
