// The Bloco X files on the database: the stock file and the Z-reduction files, each
// checked against the kept schema and its signature verified with a throwaway
// certificate of a temporary store.
#include "FiscalFixture.h"
#include "blocox/ACBrBlocoX.h"
#include "data/uDmProdutos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <unistd.h>
#include <xmlsec/crypto.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

namespace {

// CriaCertificado seals the PKCS#12 with this text, SetUp hands the same text to the program, and
// the last test searches error messages for it. It must stay unlike anything a message would
// contain by itself, and within Latin-1, because the tests convert it with fromLatin1.
const QByteArray kSenha = "s3nh@-secreta";
// Hexadecimal digits, because CriaCertificado parses them with BN_hex2bn. The program is
// configured with the same text, so certificate and setting agree until a test changes one of
// them.
const QString kSerieCert = QStringLiteral("1A2B3C4D");

// A self-signed certificate with its key, as PKCS#12 (opened with senha) and as PEM.
struct TCertificado {
    // Written to the store folder by SetUp, so this is the form the program signs from.
    QByteArray pkcs12;
    // Certificate only, without the private key. AssinaturaConfere verifies with it, and the stock
    // test compares its base64 text with what the file carries.
    QByteArray pem;
};

// Builds the certificate in memory with a fresh 2048-bit RSA key. X509_sign has to come after
// serial, dates, public key and names are set, since the signature covers them, and the PKCS#12 is
// packed from the already signed certificate.
TCertificado CriaCertificado(const QString& serieHex, const QByteArray& senha)
{
    EVP_PKEY* chave = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    // A null pointer makes BN_hex2bn allocate the number. BN_to_ASN1_INTEGER copies its value into
    // the certificate's serial, so it can be freed straight afterwards.
    BIGNUM* bn = nullptr;
    BN_hex2bn(&bn, serieHex.toLatin1().constData());
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    BN_free(bn);
    // Validity runs from now for 3600 * 24 * 365 = 31,536,000 seconds, one year, so it follows the
    // machine's clock and does not depend on the dates used in the tests.
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24 * 365);
    X509_set_pubkey(cert, chave);
    X509_NAME* nome = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(
        nome, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Teste"), -1, -1, 0);
    // The issuer is the certificate's own subject, which together with signing by its own key
    // makes it self-signed.
    X509_set_issuer_name(cert, nome);
    X509_sign(cert, chave, EVP_sha256());
    // No extra certificates go in, and the zeros leave the encryption algorithms and iteration
    // counts to the library's defaults.
    PKCS12* p12 = PKCS12_create(senha.constData(), "teste", chave, cert, nullptr, 0, 0, 0, 0, 0);
    TCertificado r;
    // With a null pointer i2d_PKCS12 allocates the buffer itself and returns its length.
    // QByteArray copies the bytes, which are binary and may hold zeros, so the length must be
    // passed; the buffer then goes back through OPENSSL_free.
    unsigned char* der = nullptr;
    const int n = i2d_PKCS12(p12, &der);
    r.pkcs12 = QByteArray(reinterpret_cast<const char*>(der), n);
    OPENSSL_free(der);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* dados = nullptr;
    // The pointer leads into the BIO's own memory and carries no terminating zero, so the text is
    // copied by length before BIO_free.
    const long tam = BIO_get_mem_data(bio, &dados);
    r.pem = QByteArray(dados, static_cast<int>(tam));
    BIO_free(bio);
    PKCS12_free(p12);
    X509_free(cert);
    EVP_PKEY_free(chave);
    return r;
}

// Creates the certificate on first use and keeps it for the rest of the process. Signing and
// verifying must share one key pair: a second call to CriaCertificado would give another key, and
// files signed with the first would no longer verify.
const TCertificado& Certificado()
{
    static const TCertificado c = CriaCertificado(kSerieCert, kSenha);
    return c;
}

// A file that cannot be opened gives an empty array, not an error. The helpers below then treat it
// as unparsable: ErrosDoEsquema answers "not XML", AssinaturaConfere false and Valores an empty
// list.
QByteArray Le(const QString& nome)
{
    QFile f(nome);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Schema errors of the document; empty when it validates.
QString ErrosDoEsquema(const QByteArray& xml)
{
    // PELK_SOURCE_DIR must name the source folder. When it is unset the path begins at /resources.
    const QByteArray caminho
        = (qEnvironmentVariable("PELK_SOURCE_DIR") + QStringLiteral("/resources/BlocoX/BlocoX.xsd"))
              .toLocal8Bit();
    xmlSchemaParserCtxtPtr pc = xmlSchemaNewParserCtxt(caminho.constData());
    xmlSchemaPtr esquema = xmlSchemaParse(pc);
    xmlSchemaFreeParserCtxt(pc);
    // A schema that cannot be loaded is reported as text, so the comparison with an empty QString
    // fails instead of passing without any validation done.
    if (!esquema)
        return QStringLiteral("schema not readable");
    xmlDocPtr doc
        = xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), nullptr, nullptr, 0);
    QString erros;
    if (!doc) {
        erros = QStringLiteral("not XML");
    } else {
        // The lambda captures nothing, as it must to serve as a C callback; the text it appends to
        // reaches it through the context pointer &erros. Several errors end up concatenated in one
        // string.
        xmlSchemaValidCtxtPtr vc = xmlSchemaNewValidCtxt(esquema);
        xmlSchemaSetValidStructuredErrors(
            vc,
            [](void* ctx, xmlErrorPtr e) {
                *static_cast<QString*>(ctx) += QString::fromUtf8(e->message);
            },
            &erros);
        // Validation can also fail without calling the error handler, for instance on an internal
        // error. The fallback text keeps an empty result reserved for documents that validate.
        if (xmlSchemaValidateDoc(vc, doc) != 0 && erros.isEmpty())
            erros = QStringLiteral("invalid");
        xmlSchemaFreeValidCtxt(vc);
        xmlFreeDoc(doc);
    }
    // Freed after the validation context, which refers to the schema while it exists.
    xmlSchemaFree(esquema);
    return erros;
}

// True when the enveloped signature verifies with the test certificate's key, checked by
// a general XML-DSig implementation (tree, canonical form and all).
bool AssinaturaConfere(const QByteArray& xml)
{
    // Library start-up runs once per process, in the order parser, xmlsec core, crypto application
    // layer, crypto engine. The && stops at the first failure, and the stored result makes later
    // calls return false as well.
    static const bool iniciada = [] {
        xmlInitParser();
        return xmlSecInit() >= 0 && xmlSecCryptoAppInit(nullptr) >= 0 && xmlSecCryptoInit() >= 0;
    }();
    if (!iniciada)
        return false;
    xmlDocPtr doc
        = xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), nullptr, nullptr, 0);
    if (!doc)
        return false;
    // Takes the first Signature element of the XML-DSig namespace at or below the root. With none
    // found ok stays false, so an unsigned file counts as not verified.
    xmlNodePtr no = xmlSecFindNode(xmlDocGetRootElement(doc), xmlSecNodeSignature, xmlSecDSigNs);
    bool ok = false;
    if (no) {
        xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
        const QByteArray& pem = Certificado().pem;
        // The key comes from the test's own PEM. With signKey set, xmlsec does not take a key from
        // the document's KeyInfo, so a file signed by some other key fails even if it carries a
        // matching certificate. The context owns the key and destroys it with itself.
        ctx->signKey
            = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(pem.constData()),
                static_cast<xmlSecSize>(pem.size()), xmlSecKeyDataFormatCertPem, nullptr, nullptr,
                nullptr);
        // A result of zero or more only says that the verification ran to its end. A digest or
        // signature that does not match shows in status, so both have to be tested.
        ok = ctx->signKey && xmlSecDSigCtxVerify(ctx, no) >= 0
            && ctx->status == xmlSecDSigStatusSucceeded;
        xmlSecDSigCtxDestroy(ctx);
    }
    xmlFreeDoc(doc);
    return ok;
}

// The texts of the elements an XPath picks, in document order.
QStringList Valores(const QByteArray& xml, const char* caminho)
{
    // Duplicates are kept and an element without text gives an empty entry, so comparing lists
    // checks number and order as well as content. An unparsable document and a path without
    // matches both give an empty list; a test that expects nothing needs another check to tell
    // them apart.
    QStringList r;
    xmlDocPtr doc
        = xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), nullptr, nullptr, 0);
    if (!doc)
        return r;
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
    xmlXPathObjectPtr obj = xmlXPathEvalExpression(BAD_CAST caminho, ctx);
    // obj is null when the expression cannot be evaluated, and nodesetval can be null for a result
    // without nodes.
    if (obj && obj->nodesetval) {
        for (int i = 0; i < obj->nodesetval->nodeNr; ++i) {
            // Returns a newly allocated copy, for elements with the text of their descendants and
            // for attributes such as Codigo/@Tipo, to be released with xmlFree.
            xmlChar* t = xmlNodeGetContent(obj->nodesetval->nodeTab[i]);
            r << QString::fromUtf8(reinterpret_cast<const char*>(t));
            xmlFree(t);
        }
    }
    xmlXPathFreeObject(obj);
    xmlXPathFreeContext(ctx);
    xmlFreeDoc(doc);
    return r;
}

// The names of the reduction's totalizers, sorted, each place a name carries ("N03    ",
// "02T1800") first checked against the place the totalizer came out in and then written
// "nn": the reduction's lines are read without an order and numbered as they come.
QStringList NomesSemPosicao(const QByteArray& xml)
{
    static const QRegularExpression letra(QStringLiteral("^[NFI](\\d\\d) {4}$"));
    static const QRegularExpression taxa(QStringLiteral("^(\\d\\d)T\\d{4}$"));
    QStringList nomes = Valores(xml, "//TotalizadorParcial/Nome");
    for (int i = 0; i < nomes.size(); ++i) {
        // Valores keeps document order, so index i is place i + 1: "N03    " is right only at
        // index 2. Once the digits have become "nn" the other pattern can no longer match, so a
        // name is checked at most once. EXPECT is used because ASSERT cannot stand in a function
        // that returns a value.
        for (const QRegularExpression* e : { &letra, &taxa }) {
            const QRegularExpressionMatch m = e->match(nomes[i]);
            if (m.hasMatch()) {
                EXPECT_EQ(m.captured(1).toInt(), i + 1) << nomes[i].toStdString();
                nomes[i].replace(m.capturedStart(1), 2, QStringLiteral("nn"));
            }
        }
    }
    // Sorting comes after the place check, since it destroys the positions that check relies on.
    nomes.sort();
    return nomes;
}

// Gives the expected names the same sort as NomesSemPosicao gives the found ones. Repeated names
// remain, so a totalizer that should appear twice must be listed twice.
QStringList Ordenados(QStringList lista)
{
    lista.sort();
    return lista;
}

// Gives a test one company, one developer row, one printer, the certificate in its store folder
// and an empty output folder. Products, coupons and reductions are added by the test itself,
// products before the coupons that use them.
class BlocoXTest : public FiscalFixture {
protected:
    void SetUp() override
    {
        FiscalFixture::SetUp();
        // The fixture owns the module, and the global DmProdutos is only a borrowed pointer to it,
        // valid from here until TearDown clears it.
        m_produtos = std::make_unique<TDmProdutos>();
        DmProdutos = m_produtos.get();
        // Rows that refer to others go first: items before their order, stock and items before the
        // products.
        for (const char* tabela : { "pedido_itens", "pedido", "estoque", "produtos" })
            Sql(QStringLiteral("delete from ") + QLatin1String(tabela));
        // Row 1 may exist already, hence update or insert. The name carries markup characters and
        // a quote (doubled for SQL, stored as one) that must come back unaltered from the XML,
        // while the punctuated numbers are expected there as bare digits: 123.456.789 as
        // 123456789.
        Sql(QStringLiteral(
            "update or insert into empresa (id, razao_social, cnpj_cpf, inscricao_rg) "
            "values (1, 'Bar & Cia <\"Zé''s\">', '12.345.678/0001-95', "
            "'123.456.789')"));
        Sql(QStringLiteral("delete from dados_tecnicos"));
        Sql(QStringLiteral("insert into dados_tecnicos (id, cnpj, empresa, nr_laudo_tecnico, "
                           "denominacao, versao) values (1, '98.765.432/0001-98', "
                           "'Softhouse <Ltda> & Filhos', 'LAU0012024', 'Comanda', '2.1')"));
        // The printer of cash register 001. Its serial BE0101 is also the default of Reducao, and
        // the reduction test expects these values under Ecf.
        Sql(QStringLiteral("insert into dados_pdv (caixa, ativo, sincronizado, serial_ecf, "
                           "modelo_ecf, tipo_ecf, marca_ecf, versao_ecf) values ('001', 'T', "
                           "'S', 'BE0101', 'MP-4000', 'ECF-IF', 'MARCA', '01.00.01')"));
        // mkpath also succeeds when the folder exists, so repeated set-ups pass, and the
        // certificate file in it is simply overwritten. A failed ASSERT here keeps the test body
        // from running.
        ASSERT_TRUE(QDir(ExeDir()).mkpath(QStringLiteral("Certificados")));
        m_loja = QDir(ExeDir()).filePath(QStringLiteral("Certificados"));
        QFile f(m_loja + QStringLiteral("/empresa.pfx"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Certificado().pkcs12);
        f.close();
        // Must agree with the file just written. The certificate problem tests work by changing
        // one of these two values afterwards.
        Dm().sSerial = kSerieCert;
        Dm().sSenha = QString::fromLatin1(kSenha);
        ASSERT_TRUE(m_saida.isValid());
    }

    void TearDown() override
    {
        // A test may have taken the write permission away and left early. Without it the temporary
        // folder's files could not be removed when m_saida is destroyed.
        QFile::setPermissions(m_saida.path(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Cleared before the object is destroyed, so the global never points to a deleted module.
        DmProdutos = nullptr;
        m_produtos.reset();
        FiscalFixture::TearDown();
    }

    // Values go in as parameters, so names with quotes or markup need no escaping. As the expected
    // files show, tributacao 0 comes out as I, 1 as F and 2 as T, and products with 3 land under
    // the N totalizer; aliquota matters for 2.
    void Produto(int id, const QString& descricao, int tributacao, double aliquota, double estoque,
        const char* ippt = "P", const char* unidade = "UN", double preco = 10)
    {
        TSQLQuery q;
        q.SetSQLConnection(Connection());
        q.SQL() << QStringLiteral(
            "insert into produtos (id, descricao, unidade, aliquota_icms, estoque, preco_venda, "
            "tributacao, codigo_ncm, ippt) values (:id, :d, :u, :a, :e, :p, :t, '00000000', :i)");
        q.ParamByName(QStringLiteral("id"))->SetAsInteger(id);
        q.ParamByName(QStringLiteral("d"))->SetAsString(descricao);
        q.ParamByName(QStringLiteral("u"))->SetAsString(QLatin1String(unidade));
        q.ParamByName(QStringLiteral("a"))->SetAsFloat(aliquota);
        q.ParamByName(QStringLiteral("e"))->SetAsFloat(estoque);
        q.ParamByName(QStringLiteral("p"))->SetAsFloat(preco);
        q.ParamByName(QStringLiteral("t"))->SetAsInteger(tributacao);
        q.ParamByName(QStringLiteral("i"))->SetAsString(QLatin1String(ippt));
        q.ExecSQL();
    }

    // A coupon of day `dia` on printer `serie`, with its items (product, rate, quantity,
    // total, cancelled).
    struct TItem {
        // The last field has a default, so a test writes { 1, 18, 2, 50 } for a valid item and
        // adds "S" for a cancelled one.
        int produto;
        double aliquota;
        double quantidade;
        double total;
        const char* cancelado = "N";
    };
    // The defaults make a coupon that counts: company 1, not cancelled, COO other than zero. A
    // test changes one of them to get a coupon that must be left out. Each arg call fills the
    // lowest place marks still open, so the calls must keep the order of the numbers in the SQL.
    void Cupom(int id, const char* dia, const char* serie, const std::vector<TItem>& itens,
        int empresa = 1, const char* cancelado = "N", int coo = 10)
    {
        Sql(QStringLiteral("insert into pedido (id, idcliente, id_vendedor, id_classificacao, "
                           "idempresa, data_entrega, numserieecf, coo, cancelado) values "
                           "(%1, 1, 1, 1, %2, '%3', '%4', %5, '%6')")
                .arg(id)
                .arg(empresa)
                .arg(QLatin1String(dia), QLatin1String(serie))
                .arg(coo)
                .arg(QLatin1String(cancelado)));
        int n = 0;
        for (const TItem& i : itens) {
            ++n;
            // The row is selected from produtos to pick up its description, so an unknown product
            // inserts nothing and raises no error. Item ids are id * 100 + n: coupon 1 has 101,
            // 102 and so on, which leaves room for 99 items before running into coupon 2.
            Sql(QStringLiteral("insert into pedido_itens (id, idpedido, idproduto, descricao, "
                               "quantidade, valor_total, aliq_icms, cancelado) "
                               "select %1, %2, id, descricao, %3, %4, %5, '%6' from produtos "
                               "where id = %7")
                    .arg(id * 100 + n)
                    .arg(id)
                    .arg(i.quantidade)
                    .arg(i.total)
                    .arg(i.aliquota)
                    .arg(QLatin1String(i.cancelado))
                    .arg(i.produto));
        }
    }

    // A reduction of cash register 001 on `dia` with its totalizer lines.
    void Reducao(
        int id, int crz, const char* dia, const QStringList& linhas, const char* serie = "BE0101")
    {
        // Issue and movement date are both dia, and the final COO is derived as crz * 10, so
        // reduction 45 ends at COO 450. The remaining figures are fixed and come back in the
        // reduction test.
        Sql(QStringLiteral("insert into registro60m (id, data_emissao, data_movimento, seriaecf, "
                           "contador_reinicio, contador_reducao, coo_inicial, coo_final, "
                           "venda_bruta, grande_total, caixa, idempresa) values "
                           "(%1, '%2', '%2', '%3', 2, %4, 1, %5, 1500.5, 99999.99, '001', 1)")
                .arg(id)
                .arg(QLatin1String(dia), QLatin1String(serie))
                .arg(crz)
                .arg(crz * 10));
        int n = 0;
        for (const QString& l : linhas) {
            ++n;
            // Ids rise with the order of linhas (reduction 1 gets 101, 102, ...), which is the
            // order the totalizers are numbered in. The value is the place times 10.25, so the
            // second line holds 20.50 and a test can tell which line a value came from.
            Sql(QStringLiteral("insert into registro60a (id, id_reg60m, aliquota_trib, "
                               "totalizador) values (%1, %2, '%3', %4)")
                    .arg(id * 100 + n)
                    .arg(id)
                    .arg(l)
                    .arg(n * 10.25));
        }
    }

    // Builds a path and creates nothing, so a name inside a missing subfolder can be asked for as
    // well.
    QString Saida(const char* nome) const { return m_saida.filePath(QLatin1String(nome)); }
    // Hidden files are included, so a leftover temporary file with a leading dot also fails the
    // tests that expect none. Folders are not listed. Sorting by name gives comparisons a fixed
    // order.
    QStringList Arquivos() const
    {
        return QDir(m_saida.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QString m_loja;
    // Google Test builds a new fixture object for each test, so the folder starts empty every time
    // and is removed with the object.
    QTemporaryDir m_saida;

private:
    std::unique_ptr<TDmProdutos> m_produtos;
};

TEST_F(BlocoXTest, StockFileValidatesVerifiesAndKeepsDecimals)
{
    // No stock row exists for product 1, so its own 2.6 must appear. Product 2 has a row of
    // company 2 with 99, which must be ignored in favour of its own 0, and product 3's own 1 must
    // give way to company 1's 0.352.
    Produto(1, QStringLiteral("Queijo <minas> & \"fresco\""), 2, 18, 2.6, "P", "KG", 35.9);
    Produto(2, QStringLiteral("Refrigerante"), 1, 0, 0, "T");
    Produto(3, QStringLiteral("Café a granel"), 0, 0, 1);
    Sql(QStringLiteral("insert into estoque (id, idempresa, idproduto, estoque_dia) "
                       "values (1, 1, 3, 0.352)"));
    Sql(QStringLiteral("insert into estoque (id, idempresa, idproduto, estoque_dia) "
                       "values (2, 2, 2, 99)"));

    // The reference dates are today's, whatever the period.
    Dm().GerarXMLEstoque(EncodeDate(2020, 1, 1), EncodeDate(2020, 1, 31), Saida("estoque.xml"));

    ASSERT_EQ(Arquivos(), QStringList { QStringLiteral("estoque.xml") });
    const QByteArray xml = Le(Saida("estoque.xml"));
    EXPECT_EQ(ErrosDoEsquema(xml), QString());
    EXPECT_TRUE(AssinaturaConfere(xml));
    // The certificate travels in KeyInfo.
    QString pem = QString::fromLatin1(Certificado().pem);
    // Leaves the bare base64 text. Line breaks are taken out on both sides because the file may
    // wrap the certificate at another width than PEM does.
    pem.remove(QStringLiteral("-----BEGIN CERTIFICATE-----"))
        .remove(QStringLiteral("-----END CERTIFICATE-----"))
        .remove(QLatin1Char('\n'));
    // The signature's elements sit in the XML-DSig namespace and Valores registers no prefixes, so
    // only local-name() reaches them. The file's own elements have no namespace and are found by
    // plain names.
    QStringList certs = Valores(xml, "//*[local-name()='X509Certificate']");
    for (QString& c : certs)
        c.remove(QLatin1Char('\n'));
    EXPECT_EQ(certs, QStringList { pem });
    // The call asked for January 2020, so neither date can come from its arguments. The expected
    // day is fixed, which means the program's today must stand at 5 March 2024 in this fixture.
    EXPECT_EQ(Valores(xml, "//DataReferenciaInicial | //DataReferenciaFinal"),
        QStringList({ QStringLiteral("2024-03-05"), QStringLiteral("2024-03-05") }));
    // The star takes the child elements in document order, so this also fixes their sequence:
    // state registration, CNPJ, name.
    EXPECT_EQ(Valores(xml, "//Estabelecimento/*"),
        QStringList({ QStringLiteral("123456789"), QStringLiteral("12345678000195"),
            QStringLiteral("Bar & Cia <\"Zé's\">") }));
    EXPECT_EQ(Valores(xml, "//PafEcf/*"),
        QStringList(
            { QStringLiteral("LAU0012024"), QStringLiteral("Comanda"), QStringLiteral("2.1"),
                QStringLiteral("98765432000198"), QStringLiteral("Softhouse <Ltda> & Filhos") }));

    // Stock from the company's stock row, else the product's own; decimals kept.
    QStringList produtos;
    // Products are looked up by code, so their order in the file does not matter here. Joining the
    // children with a bar makes a missing, extra or misplaced one visible. Quantities carry three
    // decimals and prices and rates two: 2.6 becomes 2.600 and 35.9 becomes 35.90.
    for (int id = 1; id <= 3; ++id) {
        const QByteArray caminho = QStringLiteral("//Produto[Codigo='%1']/*").arg(id).toLatin1();
        produtos << Valores(xml, caminho.constData()).join(QLatin1Char('|'));
    }
    EXPECT_EQ(produtos,
        QStringList({
            QStringLiteral("Queijo <minas> & \"fresco\"|1|2.600|KG|35.90|T|18.00|false|P"),
            QStringLiteral("Refrigerante|2|0.000|UN|10.00|F|0.00|false|T"),
            QStringLiteral("Café a granel|3|0.352|UN|10.00|I|0.00|false|P"),
        }));
    EXPECT_EQ(Valores(xml, "//Produto[1]/Codigo/@Tipo"), QStringList { QStringLiteral("Proprio") });
}

TEST_F(BlocoXTest, ChangedByteFailsVerification)
{
    Produto(1, QStringLiteral("Pastel"), 2, 18, 5);
    Dm().GerarXMLEstoque(Date(), Date(), Saida("estoque.xml"));
    QByteArray xml = Le(Saida("estoque.xml"));
    ASSERT_TRUE(AssinaturaConfere(xml));
    // indexOf gives -1 when the name is absent, and writing at that index would be out of range,
    // so the test stops first.
    const int pos = xml.indexOf("Pastel");
    ASSERT_GT(pos, 0);
    // A change of case keeps length and markup intact. The document still parses, so the refusal
    // must come from the signature and not from broken XML.
    xml[pos] = 'p';
    EXPECT_FALSE(AssinaturaConfere(xml));
}

// The file is digested as written, so every character that canonical XML spells its own
// way (line breaks, tabs, quotes, markup) must already be written that way; characters
// XML cannot carry at all are dropped rather than making the file unreadable.
TEST_F(BlocoXTest, SignatureHoldsForTextsCanonicalFormSpellsItsOwnWay)
{
    // Drives the component directly, without database or data module, so the control characters
    // reach the writer exactly as given here.
    TACBrBlocoX blocoX;
    blocoX.Configuracoes.Certificados.NumeroSerie = kSerieCert;
    blocoX.Configuracoes.Certificados.Senha = kSenha;
    // A parser turns a raw carriage return into a line feed, so \r survives only if written as a
    // character reference. The closing ]]> is not allowed literally in text and needs its >
    // escaped.
    blocoX.Estabelecimento.NomeEmpresarial = QStringLiteral("A\r\nB\tC 'D' \"E\" <F> & G ]]>");
    blocoX.Estoque.DataReferenciaInicial = EncodeDate(2024, 3, 5);
    blocoX.Estoque.DataReferenciaFinal = EncodeDate(2024, 3, 5);
    // escrito goes in, and lido is what a parser must read back. They differ only in the last
    // case, where two control characters and a lone surrogate vanish and leave "Controle!". The
    // fruit symbol is a proper surrogate pair in a QString and must survive that same filter.
    const struct {
        QString escrito;
        QString lido;
    } casos[] = {
        { QStringLiteral("Linha\rcom\r\nquebras\n"), QStringLiteral("Linha\rcom\r\nquebras\n") },
        { QStringLiteral("  espaços  e\ttab  "), QStringLiteral("  espaços  e\ttab  ") },
        { QString::fromUtf8("Sabor \xF0\x9F\x8D\x8B limão"),
            QString::fromUtf8("Sabor \xF0\x9F\x8D\x8B limão") },
        { QStringLiteral("Con\x01trole\x1F") + QChar(0xD800) + QStringLiteral("!"),
            QStringLiteral("Controle!") },
    };
    int codigo = 0;
    for (const auto& c : casos) {
        TACBrBlocoXProduto& p = blocoX.Estoque.Produtos.Add();
        p.Codigo.Numero = QString::number(++codigo);
        p.Descricao = c.escrito;
        p.Unidade = QStringLiteral("UN");
    }

    blocoX.Estoque.SaveToFile(Saida("estoque.xml"), true);

    const QByteArray xml = Le(Saida("estoque.xml"));
    EXPECT_TRUE(AssinaturaConfere(xml));
    EXPECT_EQ(ErrosDoEsquema(xml), QString());
    QStringList esperadas;
    for (const auto& c : casos)
        esperadas << c.lido;
    EXPECT_EQ(Valores(xml, "//Produto/Descricao"), esperadas);
    EXPECT_EQ(Valores(xml, "//NomeEmpresarial"),
        QStringList { QStringLiteral("A\r\nB\tC 'D' \"E\" <F> & G ]]>") });
}

// An empty period is not an error: the call must return normally and leave the folder empty,
// without so much as an empty document.
TEST_F(BlocoXTest, NoReductionWritesNoFile)
{
    Dm().GerarXMLReducao(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31), Saida("z.xml"));
    EXPECT_TRUE(Arquivos().isEmpty());
}

TEST_F(BlocoXTest, EachReductionOfThePeriodHasItsFile)
{
    Reducao(1, 45, "2024-03-01", { QStringLiteral("1800") });
    Reducao(2, 46, "2024-03-02", { QStringLiteral("F") });
    Reducao(3, 47, "2024-03-03", { QStringLiteral("N") });
    Dm().GerarXMLReducao(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31), Saida("z.xml"));

    // With several reductions the CRZ, padded to six digits, goes between base name and extension.
    // A single reduction keeps the plain name, as the tests that expect z.xml show.
    ASSERT_EQ(Arquivos(),
        QStringList({ QStringLiteral("z_000045.xml"), QStringLiteral("z_000046.xml"),
            QStringLiteral("z_000047.xml") }));
    for (const QString& nome : Arquivos()) {
        SCOPED_TRACE(nome.toStdString());
        const QByteArray xml = Le(m_saida.filePath(nome));
        EXPECT_EQ(ErrosDoEsquema(xml), QString());
        EXPECT_TRUE(AssinaturaConfere(xml));
        // In "z_000045.xml" characters 6 and 7 are "45", so the name must agree with the CRZ
        // inside. This works for the two-digit CRZs used here.
        EXPECT_EQ(Valores(xml, "//CRZ"), QStringList { nome.mid(6, 2) });
    }
}

TEST_F(BlocoXTest, ReductionNamesTotalizersAndFindsTheirProducts)
{
    Produto(1, QStringLiteral("Prato <feito>"), 2, 18, 0, "P", "UN");
    Produto(2, QStringLiteral("Suco"), 2, 7, 0);
    Produto(3, QStringLiteral("Cerveja"), 1, 0, 0);
    Produto(4, QStringLiteral("Pão"), 0, 0, 0, "P", "KG");
    Produto(5, QStringLiteral("Gorjeta"), 3, 0, 0);
    // Day 01/03 on this printer: the items that count.
    Cupom(1, "2024-03-01", "BE0101",
        { { 1, 18, 2, 50 }, { 3, 0, 1, 6 }, { 4, 0, 0.352, 7.04 }, { 5, 0, 1, 3 },
            { 1, 18, 9, 999, "S" } });
    // Together with coupon 1 the 18% product sells 2 for 50 and 1 for 25: 3 units, 75 / 3 = 25.00
    // each. Coupon 1's cancelled line, 9 for 999, would make it 12 units at 89.50.
    Cupom(2, "2024-03-01", "BE0101", { { 1, 18, 1, 25 }, { 2, 7, 1, 8 } });
    // Not counted: another printer, another company, a cancelled coupon, another day,
    // a coupon without COO.
    Cupom(3, "2024-03-01", "XX9999", { { 1, 18, 5, 125 } });
    // The excluded coupons also sell at 25.00 a unit (125 / 5), so one counted by mistake shows in
    // the quantity, 8.000 instead of 3.000, and not in the price.
    Cupom(4, "2024-03-01", "BE0101", { { 1, 18, 5, 125 } }, 2);
    Cupom(5, "2024-03-01", "BE0101", { { 1, 18, 5, 125 } }, 1, "S");
    Cupom(6, "2024-03-02", "BE0101", { { 1, 18, 5, 125 } });
    Cupom(7, "2024-03-01", "BE0101", { { 1, 18, 5, 125 } }, 1, "N", 0);
    // Codes come in mixed case and with synonyms: "desc" becomes DT, "Canc" becomes Can-T, and
    // "ACRE" and "at" both become AT, which is why AT is expected twice below.
    Reducao(1, 45, "2024-03-01",
        { QStringLiteral("0700"), QStringLiteral("1800"), QStringLiteral("N"), QStringLiteral("F"),
            QStringLiteral("I"), QStringLiteral("desc"), QStringLiteral("ACRE"),
            QStringLiteral("at"), QStringLiteral("Canc"), QStringLiteral("OPNF") });

    Dm().GerarXMLReducao(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 1), Saida("z.xml"));

    ASSERT_EQ(Arquivos(), QStringList { QStringLiteral("z.xml") });
    const QByteArray xml = Le(Saida("z.xml"));
    EXPECT_EQ(ErrosDoEsquema(xml), QString());
    EXPECT_TRUE(AssinaturaConfere(xml));
    // DadosReducaoZ is left out because its content would come back as one run of all the texts
    // inside it.
    EXPECT_EQ(Valores(xml, "//Ecf/*[not(self::DadosReducaoZ)]"),
        QStringList({ QStringLiteral("BE0101"), QStringLiteral("ECF-IF"), QStringLiteral("MARCA"),
            QStringLiteral("MP-4000"), QStringLiteral("01.00.01") }));
    // The 450 is Reducao's crz * 10 and the 2 its fixed restart counter; 1500.5 gains its second
    // decimal.
    EXPECT_EQ(Valores(xml, "//DadosReducaoZ/*[not(self::TotalizadoresParciais)]"),
        QStringList({ QStringLiteral("2024-03-01"), QStringLiteral("45"), QStringLiteral("450"),
            QStringLiteral("2"), QStringLiteral("1500.50"), QStringLiteral("99999.99") }));
    EXPECT_EQ(NomesSemPosicao(xml),
        Ordenados({ QStringLiteral("nnT0700"), QStringLiteral("nnT1800"), QStringLiteral("Nnn    "),
            QStringLiteral("Fnn    "), QStringLiteral("Inn    "), QStringLiteral("DT     "),
            QStringLiteral("AT     "), QStringLiteral("AT     "), QStringLiteral("Can-T  "),
            QStringLiteral("OPNF   ") }));
    // XPath counts characters from 1, so substring(Nome, 3) drops the two-digit place and
    // "02T1800" gives "T1800". The line is the second one written, hence 2 * 10.25 = 20.50.
    EXPECT_EQ(Valores(xml, "//TotalizadorParcial[substring(Nome, 3) = 'T1800']/Valor"),
        QStringList { QStringLiteral("20.50") });

    // Each product: description, code, quantity, unit, unit price; the totalizer found
    // by its name.
    struct TCaso {
        // The second field is an XPath condition put inside TotalizadorParcial[...], and the third
        // the joined texts of the products below it, empty where no product may be listed.
        const char* nome;
        const char* totalizador;
        const char* produtos;
    };
    const TCaso casos[] = {
        { "rate_7", "substring(Nome, 3) = 'T0700'", "Suco|2|1.000|UN|8.00" },
        { "rate_18_this_printer_only", "substring(Nome, 3) = 'T1800'",
            "Prato <feito>|1|3.000|UN|25.00" },
        { "not_taxed", "starts-with(Nome, 'N')", "Gorjeta|5|1.000|UN|3.00" },
        { "substitution", "starts-with(Nome, 'F')", "Cerveja|3|1.000|UN|6.00" },
        { "exempt_bulk", "starts-with(Nome, 'I')", "Pão|4|0.352|KG|20.00" },
        { "discount", "Nome = 'DT     '", "" },
        { "surcharge", "Nome = 'AT     '", "" },
        { "cancellations", "Nome = 'Can-T  '", "" },
        { "non_fiscal", "Nome = 'OPNF   '", "" },
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString totalizador
            = QStringLiteral("//TotalizadorParcial[%1]").arg(QLatin1String(c.totalizador));
        // Without this check a missing totalizer would yield an empty product list too, and the
        // four cases expecting "" would pass for the wrong reason.
        EXPECT_FALSE(
            Valores(xml, (totalizador + QStringLiteral("/Nome")).toLatin1().constData()).isEmpty());
        // Unit prices are the total divided by the quantity: the bread's 7.04 / 0.352 gives 20.00.
        // The temporary byte array lives until the whole expression ends, so the pointer passed to
        // Valores stays valid during the call.
        EXPECT_EQ(Valores(xml,
                      (totalizador + QStringLiteral("/ProdutosServicos/Produto/*"))
                          .toLatin1()
                          .constData())
                      .join(QLatin1Char('|')),
            QString::fromUtf8(c.produtos));
    }
}

// Lines may arrive already in the table's form. Names get padded to seven characters, and F1, I1
// and N1 are renumbered by place, so F1 as second line becomes "F02    ". "02S0500" keeps its 02
// although it stands ninth, and NomesSemPosicao leaves it alone.
TEST_F(BlocoXTest, LinesImportedFromAnEfdFileAreNamedByTheTable)
{
    Produto(1, QStringLiteral("Prato"), 2, 18, 0);
    Cupom(1, "2024-03-01", "BE0101", { { 1, 18, 2, 50 } });
    Reducao(1, 45, "2024-03-01",
        { QStringLiteral("01T1800"), QStringLiteral("F1"), QStringLiteral("I1"),
            QStringLiteral("N1"), QStringLiteral("DT"), QStringLiteral("AT"),
            QStringLiteral("Can-T"), QStringLiteral("OPNF"), QStringLiteral("02S0500"),
            QStringLiteral("Can-S") });
    Dm().GerarXMLReducao(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 1), Saida("z.xml"));
    const QByteArray xml = Le(Saida("z.xml"));
    EXPECT_EQ(ErrosDoEsquema(xml), QString());
    EXPECT_EQ(NomesSemPosicao(xml),
        Ordenados({ QStringLiteral("nnT1800"), QStringLiteral("Fnn    "), QStringLiteral("Inn    "),
            QStringLiteral("Nnn    "), QStringLiteral("DT     "), QStringLiteral("AT     "),
            QStringLiteral("Can-T  "), QStringLiteral("OPNF   "), QStringLiteral("02S0500"),
            QStringLiteral("Can-S  ") }));
    // The product must be found for a line written as "01T1800" just as for the short form "1800".
    EXPECT_EQ(Valores(xml, "//TotalizadorParcial[substring(Nome, 3) = 'T1800']//Produto/Codigo"),
        QStringList { QStringLiteral("1") });
}

// A totalizer's number is its place among the reduction's lines in the order the
// reduction wrote them, whatever order the table gives them back in.
TEST_F(BlocoXTest, TotalizersAreNumberedInTheOrderTheReductionWroteThem)
{
    Produto(1, QStringLiteral("Prato"), 2, 7, 0);
    Cupom(1, "2024-03-01", "BE0101", { { 1, 7, 2, 50 } });
    Reducao(1, 45, "2024-03-01", { QStringLiteral("0700") });
    // Written after it, the later line first.
    Sql(QStringLiteral("insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) "
                       "values (150, 1, 'F', 4)"));
    // Reducao gave the first line id 101, so by id the order is 101, 120, 150, while the rows were
    // inserted as 101, 150, 120. Numbering must follow the ids: T0700 is 01, N is 02 and F is 03.
    Sql(QStringLiteral("insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) "
                       "values (120, 1, 'N', 2)"));
    Dm().GerarXMLReducao(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 1), Saida("z.xml"));
    // Read with Valores directly, because NomesSemPosicao sorts the names and would hide the order
    // being tested.
    EXPECT_EQ(Valores(Le(Saida("z.xml")), "//TotalizadorParcial/Nome"),
        (QStringList {
            QStringLiteral("01T0700"), QStringLiteral("N02    "), QStringLiteral("F03    ") }));
}

TEST_F(BlocoXTest, UnknownTotalizerRaisesAndWritesNothing)
{
    // The known line comes first and the unknown one after it, so the refusal has to leave no file
    // behind even though part of the reduction could be named.
    Reducao(1, 45, "2024-03-01", { QStringLiteral("1800"), QStringLiteral("XYZ") });
    EXPECT_THROW(
        Dm().GerarXMLReducao(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 1), Saida("z.xml")),
        EConvertError);
    EXPECT_TRUE(Arquivos().isEmpty());
}

// The store is 12345678000195 and the developer 98765432000198 (digits worked by modulo
// 11 in ArqPAFTest); with the last digits 90 and 10 either is refused before any file.
TEST_F(BlocoXTest, ACNPJWithWrongCheckDigitsRaisesAndWritesNothing)
{
    Produto(1, QStringLiteral("Pastel"), 2, 18, 5);
    // muda puts the wrong digits in and desfaz restores the right ones, so the second case fails
    // on the developer's number and not on the company's left over from the first.
    const struct {
        const char *nome, *muda, *desfaz, *mensagem;
    } casos[] = {
        { "estabelecimento", "update empresa set cnpj_cpf = '12.345.678/0001-90' where id = 1",
            "update empresa set cnpj_cpf = '12.345.678/0001-95' where id = 1",
            "Bloco X, campo Cnpj: o valor 12.345.678/0001-90 não é válido" },
        { "desenvolvedor", "update dados_tecnicos set cnpj = '98.765.432/0001-10' where id = 1",
            "update dados_tecnicos set cnpj = '98.765.432/0001-98' where id = 1",
            "Bloco X, campo CnpjDesenvolvedor: o valor 98.765.432/0001-10 não é válido" },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Sql(QString::fromUtf8(c.muda));
        // Caught by hand because the message matters: it must begin with the field's name and the
        // value as stored, punctuation included. Text after that beginning is left open. When
        // nothing is thrown, ADD_FAILURE records it and the loop still reaches the restoring
        // statement.
        try {
            Dm().GerarXMLEstoque(
                EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31), Saida("estoque.xml"));
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.mensagem))) << e.what();
        }
        EXPECT_TRUE(Arquivos().isEmpty());
        Sql(QString::fromUtf8(c.desfaz));
    }
}

TEST_F(BlocoXTest, CertificateOrFileProblemsRaiseWithoutFileOrPassword)
{
    Produto(1, QStringLiteral("Pastel"), 2, 18, 5);
    // prepara brings about one problem just before the call; the lambdas reach the fixture by
    // reference and run while the test is active.
    struct TCaso {
        const char* nome;
        const char* arquivo;
        std::function<void()> prepara;
    };
    const TCaso casos[] = {
        { "wrong_serial", "estoque.xml", [&] { Dm().sSerial = QStringLiteral("FFFF"); } },
        { "wrong_password", "estoque.xml", [&] { Dm().sSenha = QStringLiteral("outra-senha"); } },
        { "missing_folder", "nao/existe/estoque.xml", [] {} },
        { "read_only_folder", "estoque.xml",
            [&] {
                QFile::setPermissions(
                    m_saida.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            } },
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The superuser writes in a read-only folder all the same.
        if (QByteArray(c.nome) == "read_only_folder" && geteuid() == 0)
            continue;
        // Serial, password and folder permission return to working values before each case, since
        // the case before left one of them changed. The error then has a single cause.
        Dm().sSerial = kSerieCert;
        Dm().sSenha = QString::fromLatin1(kSenha);
        QFile::setPermissions(m_saida.path(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        c.prepara();
        QString mensagem;
        try {
            // Only the component's exception type is caught, so another type would escape and fail
            // the test. If nothing is thrown mensagem stays empty, which the next check reports.
            Dm().GerarXMLEstoque(Date(), Date(), Saida(c.arquivo));
        } catch (const EACBrBlocoXException& e) {
            mensagem = e.Message();
        }
        EXPECT_FALSE(mensagem.isEmpty());
        // Neither the real password nor the wrong one set by the second case may show up in a
        // message, whichever case is running.
        EXPECT_FALSE(mensagem.contains(QString::fromLatin1(kSenha)));
        EXPECT_FALSE(mensagem.contains(QStringLiteral("outra-senha")));
        QFile::setPermissions(m_saida.path(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_TRUE(Arquivos().isEmpty()) << Arquivos().join(QLatin1Char(',')).toStdString();
    }
}

} // namespace
