// The tax-file settings module on this process's copy of the template database and a
// temporary executable folder: the config.ini settings, the four openers and the
// state-registration check.
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "rtl/SysUtils.h"
#include "rtl/TDateTime.h"
#include "rtl/Win1252.h"
#include "support/ConsultaSql.h"
#include "support/DatabaseFixture.h"
#include "tax/uDmSPED.h"
#include "tax/uRotinas_EFD.h"
#include "tax/uRotinas_PisCofins.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace {

class DmSPEDTest : public TemplateDatabaseTest {
protected:
    // The folder, gConexao and DmAcBr are in place before TDmSPED is built, so nothing the module
    // looks up can still belong to an earlier test. If the folder cannot be made, the assertion
    // leaves SetUp, the test body is skipped and TearDown still runs; resetting the empty pointers
    // there does no harm.
    void SetUp() override
    {
        TemplateDatabaseTest::SetUp();
        ASSERT_TRUE(m_exe.isValid());
        SetExeDir(m_exe.path());
        gConexao = Connection();
        m_acbr = std::make_unique<TDmAcBr>();
        DmAcBr = m_acbr.get();
        m_dm = std::make_unique<TDmSPED>();
    }

    // Undoes SetUp in reverse. The module goes first, while the globals are still valid, and
    // DmAcBr is cleared before its object is destroyed, so the global never points at freed
    // memory. gConexao is dropped before the base class tears down the database.
    void TearDown() override
    {
        m_dm.reset();
        DmAcBr = nullptr;
        m_acbr.reset();
        gConexao = nullptr;
        SetExeDir(QString());
        TemplateDatabaseTest::TearDown();
    }

    // Valid from the end of SetUp until TearDown, which frees the module.
    TDmSPED& Dm() { return *m_dm; }
    QString ConfigIni() const { return m_exe.filePath(QStringLiteral("config.ini")); }

    // Opened without text mode, so CR LF pairs arrive as they are in the file. A missing or
    // unreadable file gives an empty array, the same as an empty file.
    QByteArray LeConfig() const
    {
        QFile f(ConfigIni());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Replaces the whole file. It returns void because the ASSERT macros need that. The QFile
    // closes as it goes out of scope, so the bytes are on disk before the caller goes on to LeIni
    // or GravaIni.
    void GravaConfig(const QByteArray& bytes) const
    {
        QFile f(ConfigIni());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // A module of its own reads what this one wrote.
    std::unique_ptr<TDmSPED> Releitura() const
    {
        // A new object holds none of the values set on Dm(), so what it reports after LeIni can
        // only have come from the file or the defaults.
        auto outro = std::make_unique<TDmSPED>();
        outro->LeIni();
        return outro;
    }

    static TDateTime Dia(int ano, int mes, int dia)
    {
        return TDateTime::FromDate(QDate(ano, mes, dia));
    }

    // Turns a dataset into one text line per record, with the fields trimmed and joined by bars; a
    // null field becomes an empty part, as in "901|Fornecedor A|SP|". Sorting makes the comparison
    // independent of the order in which the query returns rows. Duplicates are kept, so a
    // participant listed twice makes the test fail. The cursor is left at the end.
    QStringList Linhas(TClientDataSet* cds, const QStringList& campos)
    {
        QStringList r;
        for (cds->First(); !cds->Eof(); cds->Next()) {
            QStringList valores;
            for (const QString& c : campos)
                valores << cds->FieldByName(c)->AsString().trimmed();
            r << valores.join(QLatin1Char('|'));
        }
        r.sort();
        return r;
    }

private:
    // Declared first and so destroyed last: the folder is deleted after both modules are gone.
    QTemporaryDir m_exe;
    std::unique_ptr<TDmAcBr> m_acbr;
    std::unique_ptr<TDmSPED> m_dm;
};

// --- config.ini ---------------------------------------------------------------------

TEST_F(DmSPEDTest, CreationMakesBothBuildersAndReadsNothing)
{
    // These are the values before LeIni. They differ from the defaults it supplies: the password
    // is empty here but scrambled after reading, and sExibeEFD is false here but true afterwards.
    EXPECT_NE(Dm().oSpedEFD, nullptr);
    EXPECT_NE(Dm().oSpedPC, nullptr);
    EXPECT_TRUE(Dm().sSenhaAcesso.isEmpty());
    EXPECT_TRUE(Dm().sBUF_LINHA.isEmpty());
    EXPECT_FALSE(Dm().sExibeEFD);
    EXPECT_FALSE(QFile::exists(ConfigIni()));
}

TEST_F(DmSPEDTest, LeIniWithoutConfigIniGivesTheDefaultsAndWritesNothing)
{
    // 7 and true are unlike the defaults 0 and false, so a field that LeIni skipped would keep its
    // old value and show up below.
    Dm().sCOD_VER = 7; // every field is read, not kept
    Dm().sTruncado = true;
    Dm().LeIni();

    // All the integer settings share the default 0, so one loop covers them.
    for (const int valor :
        { Dm().sCOD_VER, Dm().sCOD_FIN, Dm().sPERFIL, Dm().sINDICADOR, Dm().sCOD_VERPC,
            Dm().sSitEspecial, Dm().sIndicadorPC, Dm().sTpEscrituracao, Dm().sEscrituracao,
            Dm().sNatureza, Dm().sIncidencia, Dm().sAproCred, Dm().sContrApur, Dm().sEscrApur })
        EXPECT_EQ(valor, 0);
    EXPECT_EQ(Dm().sBUF_LINHA, QStringLiteral("1000"));
    EXPECT_EQ(Dm().sBUF_NOTA, QStringLiteral("1000"));
    EXPECT_EQ(Dm().sNOTA, QStringLiteral("10"));
    EXPECT_EQ(Dm().sPATH, QStringLiteral("C:\\"));
    EXPECT_TRUE(Dm().sCodRec.isEmpty());
    EXPECT_FALSE(Dm().sTruncado);
    EXPECT_TRUE(Dm().sExibeEFD);
    EXPECT_TRUE(Dm().sExibeCont);
    // "153" scrambled with the key 0x1A.
    EXPECT_EQ(Dm().sSenhaAcesso, QStringLiteral("+/)"));
    EXPECT_FALSE(QFile::exists(ConfigIni()));
}

TEST_F(DmSPEDTest, GravaIniThenLeIniGivesBackEveryKey)
{
    // Seeds a section that the settings module does not own, to show further down that GravaIni
    // updates the file in place and does not rebuild it.
    GravaConfig("[DADOS]\r\nPATH=C:\\Dados\\DADOS.GDB\r\n");
    TDmSPED& dm = Dm();
    // Each value from here to sEscrApur differs from the default LeIni would give, for instance 17
    // against 0 and "500" against "1000". A key that was not written, or was read under another
    // name, would therefore come back as its default and fail.
    dm.sCOD_VER = 17;
    dm.sCOD_FIN = 1;
    dm.sPERFIL = 2;
    dm.sINDICADOR = 1;
    dm.sBUF_LINHA = QStringLiteral("500");
    dm.sBUF_NOTA = QStringLiteral("250");
    dm.sNOTA = QStringLiteral("20");
    dm.sPATH = QStringLiteral("D:\\Fiscal\\SPED\\");
    dm.sCodRec = QStringLiteral("0490-01");
    dm.sTruncado = true;
    dm.sExibeEFD = false;
    dm.sExibeCont = false;
    dm.sSenhaAcesso = EmbaralhaSenhaSPED(QStringLiteral("segredo"));
    dm.sCOD_VERPC = 6;
    dm.sSitEspecial = 3;
    dm.sIndicadorPC = 1;
    dm.sTpEscrituracao = 1;
    dm.sEscrituracao = 2;
    dm.sNatureza = 4;
    dm.sIncidencia = 3;
    dm.sAproCred = 2;
    dm.sContrApur = 1;
    dm.sEscrApur = 9;
    dm.GravaIni();

    const auto lido = Releitura();
    EXPECT_EQ(lido->sCOD_VER, 17);
    EXPECT_EQ(lido->sCOD_FIN, 1);
    EXPECT_EQ(lido->sPERFIL, 2);
    EXPECT_EQ(lido->sINDICADOR, 1);
    EXPECT_EQ(lido->sBUF_LINHA, dm.sBUF_LINHA);
    EXPECT_EQ(lido->sBUF_NOTA, dm.sBUF_NOTA);
    EXPECT_EQ(lido->sNOTA, dm.sNOTA);
    EXPECT_EQ(lido->sPATH, dm.sPATH);
    EXPECT_EQ(lido->sCodRec, dm.sCodRec);
    EXPECT_TRUE(lido->sTruncado);
    EXPECT_FALSE(lido->sExibeEFD);
    EXPECT_FALSE(lido->sExibeCont);
    EXPECT_EQ(lido->sSenhaAcesso, dm.sSenhaAcesso);
    EXPECT_EQ(lido->sCOD_VERPC, 6);
    EXPECT_EQ(lido->sSitEspecial, 3);
    EXPECT_EQ(lido->sIndicadorPC, 1);
    EXPECT_EQ(lido->sTpEscrituracao, 1);
    EXPECT_EQ(lido->sEscrituracao, 2);
    EXPECT_EQ(lido->sNatureza, 4);
    EXPECT_EQ(lido->sIncidencia, 3);
    EXPECT_EQ(lido->sAproCred, 2);
    EXPECT_EQ(lido->sContrApur, 1);
    EXPECT_EQ(lido->sEscrApur, 9);

    // Booleans as 1/0, integers as decimal text; the connection's section stays.
    const QByteArray ini = LeConfig();
    // Checking the start of the file shows that the existing section keeps its place, its text and
    // its CR LF line ends. The loop below looks for its fragments anywhere, so it sets no order
    // for the new sections.
    EXPECT_TRUE(ini.startsWith("[DADOS]\r\nPATH=C:\\Dados\\DADOS.GDB\r\n"));
    for (const char* linha : { "TRUNCADO=1", "EXIBE_EFD=0", "COD_VER=17", "[SENHA]", "[SPEDPC]",
             "[REGIME_APURACAO]", "ESCRITURAAPUR=9" })
        EXPECT_TRUE(ini.contains(linha)) << linha;
}

TEST_F(DmSPEDTest, GravaIniStoresTheScrambledDefaultWhenThereIsNoPassword)
{
    // Made here with a mask that would leave it readable by every user.
    const mode_t mascara = ::umask(022);
    // The mask belongs to the whole process, so it is put back straight after the call, before any
    // check can end the test.
    Dm().GravaIni();
    ::umask(mascara);
    // GravaIni also fills in the empty field itself, so the object and the file agree after
    // saving.
    EXPECT_EQ(Dm().sSenhaAcesso, QStringLiteral("+/)"));
    EXPECT_TRUE(LeConfig().contains("[SENHA]\r\nPASSWORD=+/)\r\n"));
    // The file holds that password and the database's: its owner's only.
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(ConfigIni()).constData(), &st), 0);
    // The 0777 mask strips the file type from st_mode and leaves the permission bits. A file
    // created with the usual 0666 under mask 022 would end as 0644 and fail here.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The scrambled password is bytes: blanks at its edges, quotes around it and bytes
// from 0x80 up (those the code page leaves undefined too) come back exactly.
TEST_F(DmSPEDTest, ThePasswordComesBackByteForByte)
{
    // The values stand for text that is already scrambled and go into the field directly, without
    // EmbaralhaSenhaSPED. They are ones an ini reader could easily alter by trimming blanks or
    // removing quotes. The euro sign is U+20AC in the string but the single byte 0x80 in
    // Windows-1252.
    const struct {
        const char* nome;
        QString senha;
    } casos[] = {
        { "edge_blanks_and_high_bytes",
            QStringLiteral(" ") + QChar(0xE9) + QChar(0x81) + QStringLiteral("x ") },
        { "tab_at_the_end", QStringLiteral("ab\t") },
        { "quoted", QStringLiteral("\"abc\"") },
        { "single_quoted", QStringLiteral("'a'") },
        { "euro_sign", QStringLiteral("a") + QChar(0x20AC) },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Dm().sSenhaAcesso = caso.senha;
        // Each pass overwrites the password of the one before in the same file, so a value must
        // also replace its predecessor completely.
        Dm().GravaIni();
        EXPECT_EQ(Releitura()->sSenhaAcesso, caso.senha);
    }
}

TEST_F(DmSPEDTest, APasswordWrittenByHandIsReadAsItsBytes)
{
    // The outer quotes are dropped on reading and protect the leading blank. Bytes 0xE9 and 0x81
    // are written raw, as Windows-1252 and not UTF-8.
    GravaConfig("[SENHA]\r\nPASSWORD=\" \xE9\x81+\"\r\n");
    Dm().LeIni();
    EXPECT_EQ(ToWin1252(Dm().sSenhaAcesso), QByteArray(" \xE9\x81+"));
    // The same four bytes reached from the plain side, each XORed with 0x1A: 3A gives 20, F3 gives
    // E9, 9B gives 81 and 31 gives 2B, the plus sign.
    EXPECT_EQ(Dm().sSenhaAcesso, EmbaralhaSenhaSPED(FromWin1252(QByteArray("\x3A\xF3\x9B\x31"))));
}

TEST_F(DmSPEDTest, PrintableTextNeverScramblesToALineBreakOrNul)
{
    // XOR with 0x1A changes bits 1, 3 and 4 and leaves the top three bits alone. A byte from 0x20
    // up has at least one of those three set, so its result is also at least 0x20: 0x20 becomes
    // 0x3A. CR, LF and NUL, which would break the ini line, all lie below that.
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
        if (byte == 0x7F || (byte >= 0x80 && byte < 0xA0))
            continue;
        const QByteArray b = ToWin1252(EmbaralhaSenhaSPED(FromWin1252(QByteArray(1, char(byte)))));
        ASSERT_EQ(b.size(), 1);
        EXPECT_GE(static_cast<unsigned char>(b.at(0)), 0x20u) << byte;
    }
    // The same call unscrambles.
    const QString senha = QStringLiteral("Açaí 2024!");
    // XOR with the same key twice restores the byte, so a blank goes from 0x20 to 0x3A and back.
    // Accented letters check that the conversion to Windows-1252 and back loses nothing.
    EXPECT_EQ(EmbaralhaSenhaSPED(EmbaralhaSenhaSPED(senha)), senha);
}

// --- openers ------------------------------------------------------------------------

TEST_F(DmSPEDTest, DadosEmpresaJoinsTheSettingsRowWhenThereIsOne)
{
    // The template may bring rows of its own; both tables are emptied so that ids 1 and 2 are free
    // and company 2 surely has no settings.
    Sql(QStringLiteral("delete from config"));
    Sql(QStringLiteral("delete from empresa"));
    Sql(QStringLiteral(
        "insert into empresa (id, razao_social, uf, crt) values (1, 'Com', 'SP', 1)"));
    Sql(QStringLiteral(
        "insert into empresa (id, razao_social, uf, crt) values (2, 'Sem', 'MG', 3)"));
    Sql(QStringLiteral("insert into config (id_empresa, versao_layout, cod_receita) "
                       "values (1, '017', '046-2')"));

    ASSERT_TRUE(Dm().Dados_Empresa(1));
    EXPECT_EQ(Dm().CdsEmpresa->FieldByName(QStringLiteral("RAZAO_SOCIAL"))->AsString(),
        QStringLiteral("Com"));
    EXPECT_EQ(Dm().CdsEmpresa->FieldByName(QStringLiteral("VERSAO_LAYOUT"))->AsString(),
        QStringLiteral("017"));
    EXPECT_EQ(Dm().CdsEmpresa->FieldByName(QStringLiteral("ID_EMPRESA"))->AsInteger(), 1);

    // Company 2 has no config row, yet it is still found, as in an outer join: its own columns are
    // filled and those from config are null. ID_EMPRESA comes from config, so a null there tells
    // the caller that no settings exist.
    ASSERT_TRUE(Dm().Dados_Empresa(2));
    EXPECT_EQ(Dm().CdsEmpresa->FieldByName(QStringLiteral("UF"))->AsString(), QStringLiteral("MG"));
    EXPECT_TRUE(Dm().CdsEmpresa->FieldByName(QStringLiteral("ID_EMPRESA"))->IsNull());
    EXPECT_TRUE(Dm().CdsEmpresa->FieldByName(QStringLiteral("COD_RECEITA"))->IsNull());

    // False means that no company matched. The dataset can still be queried and reports zero
    // records, so the row of company 2 does not linger.
    EXPECT_FALSE(Dm().Dados_Empresa(99));
    EXPECT_EQ(Dm().CdsEmpresa->RecordCount(), 0);
}

TEST_F(DmSPEDTest, DadosContadorOpensTheAccountant)
{
    Sql(QStringLiteral("delete from contador"));
    Sql(QStringLiteral("insert into contador (id, contador, crc_contador, cod_municipio) "
                       "values (4, 'Ana Souza', '1SP123456', '3550308')"));
    ASSERT_TRUE(Dm().Dados_Contador(4));
    EXPECT_EQ(Dm().CdsContabil->FieldByName(QStringLiteral("CONTADOR"))->AsString(),
        QStringLiteral("Ana Souza"));
    EXPECT_EQ(Dm().CdsContabil->FieldByName(QStringLiteral("CRC_CONTADOR"))->AsString(),
        QStringLiteral("1SP123456"));
    // Id 5 was not inserted, so the opener returns false instead of falling back to the one
    // accountant present.
    EXPECT_FALSE(Dm().Dados_Contador(5));
}

// Adds purchases and sales to the base fixture. Contact 901 is the supplier in SP and 902 the
// customer in MG, while 903 is deleted and not put back, so that a sale can point at a missing
// contact.
class DmSPEDParticipantes : public DmSPEDTest {
protected:
    void SetUp() override
    {
        DmSPEDTest::SetUp();
        // Item tables come before their headers, so no item row is left pointing at a deleted
        // purchase or order.
        for (const char* tabela : { "compras_itens", "compras", "pedido_itens", "pedido" })
            Sql(QStringLiteral("delete from ") + QLatin1String(tabela));
        Sql(QStringLiteral("delete from contato where id in (901, 902, 903)"));
        Sql(QStringLiteral("insert into contato (id, nome, cnpj_cpf, uf_end) "
                           "values (901, 'Fornecedor A', '11222333000181', 'SP')"));
        Sql(QStringLiteral("insert into contato (id, nome, cnpj_cpf, uf_end) "
                           "values (902, 'Cliente B', '12345678909', 'MG')"));
    }

    // A null nota or status is stored as SQL null. That is why their two placeholders carry no
    // quotes in the statement: the argument brings its own, giving '10' or null. The arg calls
    // must stay in placeholder order, since each one fills the lowest number left.
    void Compra(int id, int fornecedor, const char* nota, const char* status, const char* data,
        const char* cancelado = "N", int empresa = 1)
    {
        Sql(QStringLiteral("insert into compras (id, nota, idfornecedor, id_classificacao, "
                           "idempresa, data_emissao, status_nfe, cancelado) "
                           "values (%1, %2, %3, 1, %4, '%5', %6, '%7')")
                .arg(id)
                .arg(
                    nota ? QStringLiteral("'%1'").arg(QLatin1String(nota)) : QStringLiteral("null"))
                .arg(fornecedor)
                .arg(empresa)
                .arg(QLatin1String(data))
                .arg(status ? QStringLiteral("'%1'").arg(QLatin1String(status))
                            : QStringLiteral("null"))
                .arg(QLatin1String(cancelado)));
    }

    // Works like Compra, but here the date is placeholder 4 and the document number 5, so the arg
    // calls follow a different order.
    void Pedido(int id, int cliente, const char* doc, const char* status, const char* data,
        const char* cancelado = "N", int empresa = 1)
    {
        Sql(QStringLiteral("insert into pedido (id, idcliente, id_vendedor, id_classificacao, "
                           "idempresa, data_entrega, numero_doc, status_nfe, cancelado) "
                           "values (%1, %2, 1, 1, %3, '%4', %5, %6, '%7')")
                .arg(id)
                .arg(cliente)
                .arg(empresa)
                .arg(QLatin1String(data))
                .arg(doc ? QStringLiteral("'%1'").arg(QLatin1String(doc)) : QStringLiteral("null"))
                .arg(status ? QStringLiteral("'%1'").arg(QLatin1String(status))
                            : QStringLiteral("null"))
                .arg(QLatin1String(cancelado)));
    }

    // STATUS_NFE is part of the line because the same contact may appear once for each status, and
    // the other three columns could not tell those rows apart.
    const QStringList m_campos { QStringLiteral("ID"), QStringLiteral("NOME"),
        QStringLiteral("UF_END"), QStringLiteral("STATUS_NFE") };
};

TEST_F(DmSPEDParticipantes, DadosFornecedoresListsASupplierOncePerStatus)
{
    Compra(1, 901, "10", "100", "2024-03-01"); // first day
    Compra(2, 901, "11", "100", "2024-03-31"); // last day, same group
    Compra(3, 901, "12", nullptr, "2024-03-15"); // no status: a second row
    Compra(4, 901, "13", "101", "2024-03-15"); // another status: left out
    Compra(5, 901, nullptr, "100", "2024-03-15"); // no invoice number
    Compra(6, 901, "14", nullptr, "2024-03-15", "S"); // cancelled
    Compra(7, 901, "15", nullptr, "2024-04-01"); // after the period
    Compra(8, 901, "16", nullptr, "2024-03-15", "N", 2); // another company

    // Purchases 1 and 2 fall on the first and last day and merge into one row with status 100,
    // which shows that both ends of the period count. Purchase 3 gives the row with an empty
    // status. Purchases 4 to 8 each break one condition and add nothing. The row without status
    // sorts first, being a prefix of the other.
    ASSERT_TRUE(Dm().Dados_Fornecedores(Dia(2024, 3, 1), Dia(2024, 3, 31), 1));
    EXPECT_EQ(Linhas(Dm().CdsFornecedor.get(), m_campos),
        (QStringList {
            QStringLiteral("901|Fornecedor A|SP|"), QStringLiteral("901|Fornecedor A|SP|100") }));

    // The latest purchase is dated 1 April, so May is empty and the result is false.
    EXPECT_FALSE(Dm().Dados_Fornecedores(Dia(2024, 5, 1), Dia(2024, 5, 31), 1));
}

TEST_F(DmSPEDParticipantes, DadosClientesListsTheAuthorisedSalesCustomers)
{
    Pedido(1, 902, "501", "100", "2024-03-10");
    Pedido(2, 902, "502", "100", "2024-03-11"); // same customer: one row
    Pedido(3, 903, "503", "100", "2024-03-12"); // customer gone: empty contact columns
    Pedido(4, 901, "504", nullptr, "2024-03-12"); // not authorised
    Pedido(5, 901, nullptr, "100", "2024-03-12"); // no document number
    Pedido(6, 901, "506", "100", "2024-03-12", "S"); // cancelled
    Pedido(7, 901, "507", "100", "2024-02-29"); // before the period

    // Orders 1 and 2 merge into the row of customer 902. Order 3 keeps its row although contact
    // 903 is missing, which gives "|||100". Orders 4 to 7 use contact 901, so any of them slipping
    // through would show as a line starting with 901. Unlike a purchase, a sale without status is
    // left out.
    ASSERT_TRUE(Dm().Dados_Clientes(Dia(2024, 3, 1), Dia(2024, 3, 31), 1));
    EXPECT_EQ(Linhas(Dm().CdsClientes.get(), m_campos),
        (QStringList { QStringLiteral("902|Cliente B|MG|100"), QStringLiteral("|||100") }));
}

// --- state registration -------------------------------------------------------------

struct CasoIE {
    // One state with a registration that must pass and a copy with a single check digit changed.
    // The changed digit is usually the last; in the SP number starting with P it is the one before
    // the slash. States with more than one format or digit rule have several entries.
    const char* uf;
    const char* valida;
    const char* digitoErrado;
};

// Registrations as they are usually written; the check ignores the punctuation.
const CasoIE kCasosIE[] = {
    { "AC", "01.004.823/001-12", "01.004.823/001-13" },
    { "AL", "240000048", "240000049" },
    { "AM", "04.123.456-1", "04.123.456-2" },
    { "AP", "030123459", "030123450" },
    { "BA", "123456-63", "123456-64" },
    { "BA", "612345-57", "612345-58" },
    { "BA", "1000003-06", "1000003-07" },
    { "CE", "06000001-5", "06000001-6" },
    { "DF", "07300001001-09", "07300001001-08" },
    { "ES", "999999990", "999999991" },
    { "GO", "10.987.654-7", "10.987.654-8" },
    { "MA", "120000385", "120000386" },
    { "MG", "062.307.904/0081", "062.307.904/0082" },
    { "MS", "280000006", "280000007" },
    { "MT", "0013000001-9", "0013000001-8" },
    { "PA", "15-999999-5", "15-999999-6" },
    { "PB", "06000001-5", "06000001-4" },
    { "PE", "0321418-40", "0321418-41" },
    { "PE", "18.1.001.0000004-9", "18.1.001.0000004-8" },
    { "PI", "19.301.656-7", "19.301.656-8" },
    { "PR", "123.45678-50", "123.45678-51" },
    { "RJ", "99.999.99-3", "99.999.99-4" },
    { "RN", "20.040.040-1", "20.040.040-2" },
    { "RN", "20.0.040.040-0", "20.0.040.040-1" },
    { "RO", "0000000062521-3", "0000000062521-4" },
    { "RR", "24006628-1", "24006628-2" },
    { "RS", "224/3658792", "224/3658793" },
    { "SC", "251.040.852", "251.040.853" },
    { "SE", "27123456-3", "27123456-4" },
    { "SP", "110.042.490.114", "110.042.490.115" },
    { "SP", "P-01100424.3/002", "P-01100424.4/002" },
    { "TO", "29.022.783-6", "29.022.783-7" },
    { "TO", "29010227836", "29010227837" },
};

TEST_F(DmSPEDTest, InscricaoChecksTheDigitsOfEachState)
{
    for (const CasoIE& caso : kCasosIE) {
        SCOPED_TRACE(std::string(caso.uf) + " " + caso.valida);
        const QString uf = QLatin1String(caso.uf);
        EXPECT_TRUE(Dm().Inscricao(QLatin1String(caso.valida), uf));
        // Repeats the check with bare digits and a lower-case state. SomenteNumeros also drops the
        // leading P, which is part of the SP format, so it is put back: "P-01100424.3/002" becomes
        // "P011004243002".
        EXPECT_TRUE(Dm().Inscricao(
            SomenteNumeros(QLatin1String(caso.valida))
                .prepend(
                    QLatin1String(caso.valida).startsWith(u'P') ? QStringLiteral("P") : QString()),
            uf.toLower()));
        EXPECT_FALSE(Dm().Inscricao(QLatin1String(caso.digitoErrado), uf));
    }
}

TEST_F(DmSPEDTest, InscricaoRefusesWhatIsNoRegistrationOfTheState)
{
    // The word ISENTO passes in either case and with blanks around it, but the state must still be
    // a known one. The "letters" entry has a capital O in place of a zero, and "too_short" has 11
    // digits where the valid SP number has 12.
    const struct {
        const char* nome;
        const char* inscricao;
        const char* uf;
        bool valida;
    } casos[] = {
        { "exempt", "ISENTO", "SP", true },
        { "exempt_lower_case", " isento ", "RJ", true },
        { "exempt_unknown_state", "ISENTO", "XX", false },
        { "unknown_state", "110.042.490.114", "XX", false },
        { "no_state", "110.042.490.114", "", false },
        { "other_state", "110.042.490.114", "MG", false },
        { "letters", "11O.042.490.114", "SP", false },
        { "too_short", "11004249011", "SP", false },
        { "empty", "", "SP", false },
        { "wrong_prefix_AL", "250000048", "AL", false },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(
            Dm().Inscricao(QLatin1String(caso.inscricao), QLatin1String(caso.uf)), caso.valida);
    }
}

TEST_F(DmSPEDTest, TheValidatorKeepsTheSettingsOfTheLastCheck)
{
    // Inscricao works through this shared validator and does not restore it, so other users of
    // DmAcBr find the type, document and state of the last check and must set their own.
    TACBrValidador* v = DmAcBr->ACBrValidador1.get();
    EXPECT_EQ(v->TipoDocto(), TACBrValTipoDocto::docGTIN);
    EXPECT_TRUE(Dm().Inscricao(QStringLiteral("110042490114"), QStringLiteral("SP")));
    EXPECT_EQ(v->TipoDocto(), TACBrValTipoDocto::docInscEst);
    // The document was passed as bare digits; after the check the validator holds it in punctuated
    // form.
    EXPECT_EQ(v->Documento(), QStringLiteral("110.042.490.114"));
    EXPECT_EQ(v->Complemento(), QStringLiteral("SP"));
    EXPECT_EQ(v->IgnorarChar(), QStringLiteral("./-"));

    // An unknown state is reported by a false result, with the reason in MsgErro, and not by an
    // exception.
    EXPECT_FALSE(Dm().Inscricao(QStringLiteral("110042490114"), QStringLiteral("ZZ")));
    EXPECT_TRUE(v->MsgErro().contains(QStringLiteral("UF")));
}

// Uses a validator of its own, so it needs neither the fixture nor the database.
TEST(ValidadorInscricao, AStateRegistrationWithoutItsStateCannotBeFormatted)
{
    TACBrValidador v;
    v.SetTipoDocto(TACBrValTipoDocto::docInscEst);
    v.SetDocumento(QStringLiteral("110042490114"));
    // The layout depends on the state, so Formatar throws while Complemento is empty. The object
    // stays usable: setting the state is enough for the next call to succeed.
    EXPECT_THROW(v.Formatar(), EACBrValidadorException);
    v.SetComplemento(QStringLiteral("SP"));
    EXPECT_EQ(v.Formatar(), QStringLiteral("110.042.490.114"));
    // With a letter among the digits, Formatar returns the text unchanged and does not throw, so
    // getting a result back does not prove that the number is valid.
    v.SetDocumento(QStringLiteral("1100424901X4"));
    EXPECT_EQ(v.Formatar(), QStringLiteral("1100424901X4"));
}

} // namespace
