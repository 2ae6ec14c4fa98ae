// The PAF-ECF support object: its settings file ArqVerifica.ini (defaults, decimals,
// scrambled values, the fuel section, the CER counter), the printer settings kept in
// the database and the refresh from the connected printer.
#include "data/uDmAuxiliar.h"
#include "data/uLibrary.h"
#include "db/DBClient.h"
#include "ecf/ECFVirtual.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/Win1252.h"
#include "support/DatabaseFixture.h"
#include "support/FakeClock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

QByteArray LeBytes(const QString& arquivo)
{
    QFile file(arquivo);
    // A file that cannot be opened reads as empty, so a missing file shows up as a failed
    // comparison with the expected bytes.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void GravaBytes(const QString& arquivo, const QByteArray& bytes)
{
    QFile file(arquivo);
    // Not opened in text mode, so the CR LF of the test texts reach the disk as written. A failed
    // ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The lines of the file from its section header up to the next section.
QList<QByteArray> Secao(const QByteArray& bytes, const QByteArray& secao)
{
    QList<QByteArray> linhas;
    bool dentro = false;
    // Splitting at LF leaves the CR on each line, which is why the expected lines end in "\r". A
    // file ending in a line break also yields one last empty piece, which belongs to the last
    // section.
    for (const QByteArray& linha : bytes.split('\n')) {
        // The header line is included in the result, so index 0 is the header and index 1 the
        // first key.
        if (linha.startsWith('['))
            dentro = linha.trimmed() == '[' + secao + ']';
        if (dentro)
            linhas << linha;
    }
    return linhas;
}

// Every field the settings file holds, as text, to compare two objects.
struct TCampo {
    const char* nome;
    // Turns the field into text through one of the Texto overloads, so fields of different types
    // fit in one list.
    std::function<QString(const TFuncoesPAF&)> texto;
};

QString Texto(const QString& v)
{
    return v;
}
QString Texto(int v)
{
    return QString::number(v);
}
QString Texto(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
QString Texto(double v)
{
    // 17 significant digits tell any two different doubles apart, so a loss in the file cannot
    // hide behind rounding.
    return QString::number(v, 'g', 17);
}

// Makes the field's name and a reader for it from one word. The type of the field chooses the
// Texto overload; without the bool one, a flag would go to the int overload and read as 0 or 1.
#define CAMPO(c)                                                                                   \
    TCampo                                                                                         \
    {                                                                                              \
#c, [](const TFuncoesPAF& p) { return Texto(p.c); }                                        \
    }

const std::vector<TCampo>& CamposDoArquivo()
{
    // Built once, at the first call. A new field of the file has to be added here and in
    // PreencheCampos: missing here it is not compared, and missing there it compares one default
    // with another and proves nothing.
    static const std::vector<TCampo> campos = {
        CAMPO(gSerial),
        CAMPO(gGT),
        CAMPO(gModeloECF),
        CAMPO(gPortaECF),
        CAMPO(gBaudRateECF),
        CAMPO(gDataBitsECF),
        CAMPO(gParityECF),
        CAMPO(gStopBitsECF),
        CAMPO(gHandShakingECF),
        CAMPO(gHardFlowECF),
        CAMPO(gSoftFlowECF),
        CAMPO(gCaixa),
        CAMPO(gPathArqMenu),
        CAMPO(gModeloBal),
        CAMPO(gHandShake),
        CAMPO(gParity),
        CAMPO(gStopBits),
        CAMPO(gDataBits),
        CAMPO(gBaudRate),
        CAMPO(gPortaBal),
        CAMPO(gDigito),
        CAMPO(gBalAtiva),
        CAMPO(gNumDigito),
        CAMPO(gDINHEIRO),
        CAMPO(gCARTAO),
        CAMPO(gCHEQUE),
        CAMPO(gNP),
        CAMPO(gCARNE),
        CAMPO(gBOLETO),
        CAMPO(gOUTROS),
        CAMPO(gCONVENIO),
        CAMPO(gTEF),
        CAMPO(gPathTEF),
        CAMPO(gCartoes),
        CAMPO(sContaCER),
        CAMPO(sTEFViaUnica),
        CAMPO(sTipoTef),
        CAMPO(gVerEstadoECF),
        CAMPO(gChavePub),
        CAMPO(gChavePriv),
        CAMPO(gDAVPV),
        CAMPO(gPosto),
        CAMPO(gRestaurante),
        CAMPO(gDecimais),
        CAMPO(gFormatoDec),
        CAMPO(gMascaraDec),
        CAMPO(gCodNacional),
        CAMPO(gValorSangria),
        CAMPO(gIndiceGerencial),
        CAMPO(gIndiceIdentifica),
        CAMPO(gIndiceParametro),
        CAMPO(gIndiceAbastec),
        CAMPO(gIndiceEncerrante),
        CAMPO(gIndiceNFCe),
        CAMPO(gIndiceMesaAbr),
        CAMPO(gIndiceConfMesa),
        CAMPO(gIndiceTransfMesa),
        CAMPO(gIndiceAfericao),
        CAMPO(gIndiceEstFisico),
        CAMPO(gIndicePerdaCom),
        CAMPO(gIndiceRetCom),
        CAMPO(gIndiceSemCom),
        CAMPO(gIndicePerdaEst),
        CAMPO(gIndiceDescontinua),
        CAMPO(gGerFechaCaixa),
        CAMPO(gLXFechaCaixa),
        CAMPO(gAbastCupom),
        CAMPO(gVLEnvio),
        CAMPO(gVLResposta),
        CAMPO(gUFAlternada),
        CAMPO(gArqTXTDav),
        CAMPO(gTXTAutomatico),
    };
    return campos;
}

// A value other than the default in every field of the file.
void PreencheCampos(TFuncoesPAF& p)
{
    p.gSerial = QStringLiteral("BE091010100011250178");
    p.gGT = QStringLiteral("1234567,89");
    p.gModeloECF = 17;
    p.gPortaECF = QStringLiteral("COM3");
    p.gBaudRateECF = 115200;
    p.gDataBitsECF = 7;
    p.gParityECF = 2;
    p.gStopBitsECF = 1;
    p.gHandShakingECF = 3;
    // The reverse of what a file without these keys gives (hardware flow on, software flow off). A
    // flag that was not written would come back as its default and be noticed.
    p.gHardFlowECF = false;
    p.gSoftFlowECF = true;
    p.gCaixa = QStringLiteral("002");
    p.gPathArqMenu = QStringLiteral("C:\\PAF\\Menu\\");
    p.gModeloBal = 3;
    p.gHandShake = 1;
    p.gParity = 2;
    p.gStopBits = 1;
    p.gDataBits = 7;
    p.gBaudRate = 4800;
    p.gPortaBal = QStringLiteral("COM2");
    p.gDigito = QStringLiteral("S");
    p.gBalAtiva = true;
    p.gNumDigito = 6;
    p.gDINHEIRO = QStringLiteral("Dinheiro");
    // The accented names also exercise the Windows-1252 text of the file.
    p.gCARTAO = QStringLiteral("Cartão");
    p.gCHEQUE = QStringLiteral("Cheque");
    p.gNP = QStringLiteral("Nota Promissória");
    p.gCARNE = QStringLiteral("Carnê");
    p.gBOLETO = QStringLiteral("Boleto");
    p.gOUTROS = QStringLiteral("Outros");
    p.gCONVENIO = QStringLiteral("Convênio");
    p.gTEF = true;
    p.gPathTEF = QStringLiteral("D:\\TEF\\");
    p.gCartoes = 3;
    // The file in the round-trip test starts with cer=3, so 41 shows that the old value was
    // replaced.
    p.sContaCER = 41;
    p.sTEFViaUnica = false;
    p.sTipoTef = 1;
    p.gVerEstadoECF = false;
    p.gChavePub = QStringLiteral("PUB123");
    p.gChavePriv = QStringLiteral("PRIV456");
    p.gDAVPV = true;
    p.gPosto = true;
    p.gRestaurante = true;
    // Reading works out the format and the mask from the number of decimals, so the two strings
    // below must be those for 3 places. Other texts would not come back equal.
    p.gDecimais = 3;
    p.gFormatoDec = QStringLiteral("0.000");
    p.gMascaraDec = QStringLiteral("###,###,###,###0.000");
    p.gCodNacional = QStringLiteral("0502");
    p.gValorSangria = 150.25;
    // Gives the indexes 1 to 16, all different, so two keys swapped between writing and reading
    // would show.
    int indice = 1;
    p.gIndiceGerencial = indice++;
    p.gIndiceIdentifica = indice++;
    p.gIndiceParametro = indice++;
    p.gIndiceAbastec = indice++;
    p.gIndiceEncerrante = indice++;
    p.gIndiceNFCe = indice++;
    p.gIndiceMesaAbr = indice++;
    p.gIndiceConfMesa = indice++;
    p.gIndiceTransfMesa = indice++;
    p.gIndiceAfericao = indice++;
    p.gIndiceEstFisico = indice++;
    p.gIndicePerdaCom = indice++;
    p.gIndiceRetCom = indice++;
    p.gIndiceSemCom = indice++;
    p.gIndicePerdaEst = indice++;
    p.gIndiceDescontinua = indice++;
    p.gGerFechaCaixa = true;
    p.gLXFechaCaixa = true;
    p.gAbastCupom = 1;
    p.gVLEnvio = QStringLiteral("C:\\VidaLink\\Envio\\");
    p.gVLResposta = QStringLiteral("C:\\VidaLink\\Resposta\\");
    p.gUFAlternada = QStringLiteral("PR");
    p.gArqTXTDav = true;
    p.gTXTAutomatico = true;
}

// Each test gets an empty folder as the executable's, a database connection in the global gConexao
// and an empty nozzle list. The list reaches the code only in tests that set gCdsBicos.
class FuncoesPAFTest : public TemplateDatabaseTest {
protected:
    QTemporaryDir pasta;
    TFuncoesPAF paf;
    TClientDataSet bicos;

    void SetUp() override
    {
        // Comes first: Connection() below belongs to the base fixture.
        TemplateDatabaseTest::SetUp();
        ASSERT_TRUE(pasta.isValid());
        SetExeDir(pasta.path());
        gConexao = Connection();
        // With this at 1, AtualizaINI does nothing, so tests start from printer mode.
        gEmiteNFCe = 0;
        // The fields are declared before CreateDataSet, which builds the in-memory table from
        // them.
        bicos.AddField(QStringLiteral("TANQUE"), ftInteger);
        bicos.AddField(QStringLiteral("BOMBA"), ftInteger);
        bicos.AddField(QStringLiteral("BICO"), ftString, 2);
        bicos.CreateDataSet();
    }

    void TearDown() override
    {
        // The rows go while the connection is still up, that is, before the base TearDown, so that
        // they cannot reach a later test.
        Connection()->ExecuteDirect(QStringLiteral("delete from config_pdv"));
        Connection()->ExecuteDirect(QStringLiteral("delete from bicos_abastec"));
        // These globals point to objects of this fixture, so they are cleared before those objects
        // go away.
        gCdsBicos = nullptr;
        gConexao = nullptr;
        gEmiteNFCe = 0;
        SetExeDir(QString());
        TemplateDatabaseTest::TearDown();
    }

    QString Arquivo() const { return ExeDir() + QStringLiteral("ArqVerifica.ini"); }

    void GravaArquivo(const QByteArray& texto) { GravaBytes(Arquivo(), texto); }

    // One parameter fills the number columns with consecutive values, so a column read into the
    // wrong field shows. Base 10 gives modelo 10, baudrate 11, databits 12, parity 13, stopbits 14
    // and handshaking 15. The flow flags are fixed: hardflow 0, softflow 1.
    void InsereConfigPDV(const QString& serie, const QString& porta, int base)
    {
        TSQLQuery qry;
        qry.SetSQLConnection(Connection());
        qry.SQL() << QStringLiteral("insert into config_pdv (numserie, porta, modelo, baudrate,")
                  << QStringLiteral("databits, parity, stopbits, handshaking, hardflow, softflow)")
                  << QStringLiteral("values (:pSerie, :pPorta, :pBase, :pBase + 1, :pBase + 2,")
                  << QStringLiteral(":pBase + 3, :pBase + 4, :pBase + 5, 0, 1)");
        qry.ParamByName(QStringLiteral("pSerie"))->SetAsString(serie);
        qry.ParamByName(QStringLiteral("pPorta"))->SetAsString(porta);
        qry.ParamByName(QStringLiteral("pBase"))->SetAsInteger(base);
        qry.ExecSQL();
    }

    // The number of rows is what matters to the reader: it limits how many TANQUE_n, BOMBA_n and
    // BICO_n triples are taken. The codes are padded to two digits, "01", "02".
    void InsereBicos(int quantidade)
    {
        for (int i = 1; i <= quantidade; ++i)
            Connection()->ExecuteDirect(QStringLiteral(
                "insert into bicos_abastec (id, bico_concentrador) values (%1, '%2')")
                                            .arg(i)
                                            .arg(i, 2, 10, QLatin1Char('0')));
    }
};

// --- scrambler --------------------------------------------------------------------

TEST(CodificaArqVerifica, CharactersOfSerialsAndTotalsComeOutPrintableAndNonBlank)
{
    const QString usados
        = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz ,.-/");
    for (const QChar c : usados) {
        SCOPED_TRACE(QString(c).toStdString());
        // Encoded one at a time, because the scrambler maps each character to one character.
        const QString codificado = CodificaArqVerifica(QString(c));
        ASSERT_EQ(codificado.size(), 1);
        const char16_t u = codificado.at(0).unicode();
        // Above 0x20 rules out blanks and control characters, line breaks among them; below 0x7F
        // rules out DEL and the 8-bit half. INI readers commonly trim blanks and strip quotes
        // around a value, so a code with one of those at an end could come back changed.
        EXPECT_GT(u, 0x20);
        EXPECT_LT(u, 0x7F);
        EXPECT_NE(u, u'"');
        EXPECT_NE(u, u'\'');
    }
}

TEST(CodificaArqVerifica, EveryByteComesBackAndBytesFromTheHighHalfStayThere)
{
    // All 256 byte values in order, so that index b holds the code of byte b in the check at the
    // end.
    QByteArray todos;
    for (int b = 0; b < 256; ++b)
        todos.append(static_cast<char>(b));
    const QString valor = FromWin1252(todos);
    const QString codificado = CodificaArqVerifica(valor);
    // Applying the function twice gives the input back: the same call scrambles and unscrambles,
    // which is why the tests use it to prepare scrambled values.
    EXPECT_EQ(ToWin1252(CodificaArqVerifica(codificado)), todos);
    const QByteArray bytes = ToWin1252(codificado);
    // High bytes must not land in the low half, where they could turn into a control character, a
    // line break or a quote and damage the file.
    for (int b = 0x80; b < 256; ++b)
        EXPECT_GE(static_cast<unsigned char>(bytes.at(b)), 0x80) << b;
}

// --- reading ------------------------------------------------------------------------

TEST_F(FuncoesPAFTest, WithoutTheFileThePrinterSettingsComeFromTheFirstConfigPdvRow)
{
    InsereConfigPDV(QStringLiteral("SERIE1"), QStringLiteral("COM4"), 10);
    // Set before reading, to see which fields the reading without a file leaves alone.
    paf.gCaixa = QStringLiteral("007");
    paf.LeArquivoINI();

    // The row was inserted with base 10, so these run from 10 to 15 in the order of the columns.
    EXPECT_EQ(paf.gPortaECF, QStringLiteral("COM4"));
    EXPECT_EQ(paf.gModeloECF, 10);
    EXPECT_EQ(paf.gBaudRateECF, 11);
    EXPECT_EQ(paf.gDataBitsECF, 12);
    EXPECT_EQ(paf.gParityECF, 13);
    EXPECT_EQ(paf.gStopBitsECF, 14);
    EXPECT_EQ(paf.gHandShakingECF, 15);
    EXPECT_FALSE(paf.gHardFlowECF);
    EXPECT_TRUE(paf.gSoftFlowECF);
    EXPECT_EQ(paf.gSerial, QString());
    // Without the file the total is "0". With a file that lacks the key it is empty, as the test
    // with only DECIMAIS shows.
    EXPECT_EQ(paf.gGT, QStringLiteral("0"));
    // Without the file the three flags come out true; a file that lacks their keys makes them
    // false.
    EXPECT_TRUE(paf.gDAVPV);
    EXPECT_TRUE(paf.gPosto);
    EXPECT_TRUE(paf.gRestaurante);
    // No decimals and no format are worked out in this case, unlike a file without DECIMAIS, which
    // gives 2.
    EXPECT_EQ(paf.gDecimais, 0);
    EXPECT_EQ(paf.gFormatoDec, QString());
    EXPECT_EQ(paf.gMascaraDec, QString());
    EXPECT_EQ(paf.gPathTEF, QString());
    EXPECT_EQ(paf.gCaixa, QStringLiteral("007")) << "the other fields keep their values";
    EXPECT_FALSE(QFile::exists(Arquivo()));
}

TEST_F(FuncoesPAFTest, WithoutTheFileOrAConfigPdvRowThePrinterSettingsStay)
{
    // None of these is a default of the file (empty port, 9600 baud), apart from the flag, so a
    // reset of port or speed would be seen.
    paf.gPortaECF = QStringLiteral("COM9");
    paf.gBaudRateECF = 19200;
    paf.gHardFlowECF = true;
    paf.LeArquivoINI();
    EXPECT_EQ(paf.gPortaECF, QStringLiteral("COM9"));
    EXPECT_EQ(paf.gBaudRateECF, 19200);
    EXPECT_TRUE(paf.gHardFlowECF);
    // The reading did run: the total gets its value even though no printer settings were found.
    EXPECT_EQ(paf.gGT, QStringLiteral("0"));
}

TEST_F(FuncoesPAFTest, AFileWithOnlyDecimaisGivesTheDefaultsOfEveryOtherKey)
{
    // The row is there to show that it is ignored. With a file, a missing printer key takes its
    // default and is not looked up in the database.
    InsereConfigPDV(QStringLiteral("SERIE1"), QStringLiteral("COM4"), 10);
    GravaArquivo("[GERAL]\r\nDECIMAIS=3\r\n");
    paf.LeArquivoINI();

    EXPECT_EQ(paf.gDecimais, 3);
    EXPECT_EQ(paf.gFormatoDec, QStringLiteral("0.000"));
    EXPECT_EQ(paf.gMascaraDec, QStringLiteral("###,###,###,###0.000"));
    EXPECT_EQ(paf.gSerial, QString());
    EXPECT_EQ(paf.gGT, QString());
    EXPECT_EQ(paf.gModeloECF, 0);
    EXPECT_EQ(paf.gPortaECF, QString()) << "config_pdv is read only without the file";
    EXPECT_EQ(paf.gBaudRateECF, 9600);
    EXPECT_EQ(paf.gDataBitsECF, 8);
    EXPECT_EQ(paf.gParityECF, 0);
    EXPECT_EQ(paf.gStopBitsECF, 0);
    EXPECT_EQ(paf.gHandShakingECF, 2);
    EXPECT_TRUE(paf.gHardFlowECF);
    EXPECT_FALSE(paf.gSoftFlowECF);
    EXPECT_EQ(paf.gNumDigito, 5);
    EXPECT_FALSE(paf.gTEF);
    // A file without the key gives this folder, while no file at all leaves the path empty.
    EXPECT_EQ(paf.gPathTEF, QStringLiteral("C:\\Tef_Dial\\"));
    EXPECT_TRUE(paf.sTEFViaUnica);
    EXPECT_TRUE(paf.gVerEstadoECF);
    EXPECT_EQ(paf.gCodNacional, QStringLiteral("0"));
    EXPECT_EQ(paf.gAbastCupom, 2);
    EXPECT_FALSE(paf.gDAVPV);
    EXPECT_FALSE(paf.gPosto);
    EXPECT_FALSE(paf.gRestaurante);
    EXPECT_EQ(paf.gValorSangria, 0.0);
    EXPECT_EQ(paf.gIndiceGerencial, 0);
}

struct TCasoDecimais {
    const char* name;
    QByteArray valor; // empty: no DECIMAIS key
    int decimais;
    QString formato;
    QString mascara; // "anterior": the mask there was
};

TEST_F(FuncoesPAFTest, DecimaisGivesTheFormatAndTheMask)
{
    // A marker no mask could equal, so a mask left alone can be told from one written again.
    const QString anterior = QStringLiteral("anterior");
    // The format is "0." followed by one zero per place, so 4 gives "0.0000" and 0 gives "0.". The
    // mask's last group has as many "#" as places: "##0.00" for 2, "#####0.00000" for 5. In this
    // table 0, 6 and the upper limit leave the mask as it was. Text that is not a number counts as
    // 2, a negative as 0, and a huge number is cut to kDecimaisMaximo, which bounds the length of
    // the format.
    const TCasoDecimais casos[] = {
        { "absent_is_2", "", 2, QStringLiteral("0.00"), QStringLiteral("###,###,###,##0.00") },
        { "two", "2", 2, QStringLiteral("0.00"), QStringLiteral("###,###,###,##0.00") },
        { "four", "4", 4, QStringLiteral("0.0000"), QStringLiteral("###,###,###,####0.0000") },
        { "five", "5", 5, QStringLiteral("0.00000"), QStringLiteral("###,###,###,#####0.00000") },
        { "six_keeps_mask", "6", 6, QStringLiteral("0.000000"), anterior },
        { "zero", "0", 0, QStringLiteral("0."), anterior },
        { "not_a_number_is_2", "x", 2, QStringLiteral("0.00"),
            QStringLiteral("###,###,###,##0.00") },
        { "huge_is_clamped", "2000000000", TFuncoesPAF::kDecimaisMaximo,
            QStringLiteral("0.") + QString(TFuncoesPAF::kDecimaisMaximo, u'0'), anterior },
        { "negative_is_zero", "-7", 0, QStringLiteral("0."), anterior },
    };
    for (const TCasoDecimais& caso : casos) {
        SCOPED_TRACE(caso.name);
        // An empty value stands for a file with the section but without the key, not for
        // "DECIMAIS=" with nothing after it.
        GravaArquivo(caso.valor.isEmpty() ? QByteArray("[GERAL]\r\n")
                                          : "[GERAL]\r\nDECIMAIS=" + caso.valor + "\r\n");
        // The object is reused for all rows, so the mask of the row before would otherwise pass
        // for one that was kept.
        paf.gMascaraDec = anterior;
        paf.LeArquivoINI();
        EXPECT_EQ(paf.gDecimais, caso.decimais);
        EXPECT_EQ(paf.gFormatoDec, caso.formato);
        EXPECT_EQ(paf.gMascaraDec, caso.mascara);
    }
}

TEST_F(FuncoesPAFTest, TheFileIsFoundWhateverTheCaseOfItsName)
{
    // Written by hand and not through GravaArquivo, which uses the usual spelling of the name.
    GravaBytes(ExeDir() + QStringLiteral("ARQVERIFICA.INI"), "[GERAL]\r\nDECIMAIS=4\r\n");
    EXPECT_TRUE(ExisteArqVerifica());
    paf.LeArquivoINI();
    EXPECT_EQ(paf.gDecimais, 4);
    // Reading under another spelling is not enough: writing must go to the same file. On a
    // case-sensitive file system a writer using its own spelling would create a second one, and
    // the two would drift apart.
    paf.IncrementaContadorCER();
    EXPECT_FALSE(QFile::exists(Arquivo())) << "no second file beside the first";
}

TEST_F(FuncoesPAFTest, TheBenefitServiceFoldersNamedInTheFileGoToItsComponent)
{
    const std::unique_ptr<TDmAuxiliar> auxiliar = std::make_unique<TDmAuxiliar>();
    // The global gets a plain pointer while the unique_ptr keeps ownership. It is set back to null
    // at the end, before the object is destroyed.
    DmAuxiliar = auxiliar.get();
    // A key left empty keeps the component's folder.
    GravaArquivo("[GERAL]\r\nVIDALINK_ENVIO=D:\\VL\\ENVIO\r\nVIDALINK_RESPOSTA=\r\n");
    paf.LeArquivoINI();
    EXPECT_EQ(auxiliar->PBMVidaLink1->Pasta_Envio(), QStringLiteral("D:\\VL\\ENVIO"));
    EXPECT_EQ(auxiliar->PBMVidaLink1->Pasta_Resposta(), QStringLiteral("C:\\PDV01\\RESPOSTA"));
    DmAuxiliar = nullptr;
}

// --- fuel section -------------------------------------------------------------------

TEST_F(FuncoesPAFTest, TheNozzleListTakesTheTriplesUpToTheNumberOfNozzles)
{
    // Three rows set the limit at 3, so the triple numbered 4 below must be ignored.
    InsereBicos(3);
    gCdsBicos = &bicos;
    bicos.Append();
    // A leftover row. It must be gone after the reading: the list is filled anew, not added to.
    bicos.FieldByName(QStringLiteral("TANQUE"))->SetAsInteger(99);
    bicos.Post();

    QByteArray texto = "[GERAL]\r\nPOSTO=1\r\n[POSTO]\r\n";
    // Writes one triple as the file holds it: each value scrambled, then turned into Windows-1252
    // bytes.
    auto triplo = [&](int n, const QString& tanque, const QString& bomba, const QString& bico) {
        const QByteArray sufixo = QByteArray::number(n);
        texto += "TANQUE_" + sufixo + "=" + ToWin1252(CodificaArqVerifica(tanque)) + "\r\n";
        texto += "BOMBA_" + sufixo + "=" + ToWin1252(CodificaArqVerifica(bomba)) + "\r\n";
        texto += "BICO_" + sufixo + "=" + ToWin1252(CodificaArqVerifica(bico)) + "\r\n";
    };
    triplo(1, QStringLiteral("00007"), QStringLiteral("00002"), QStringLiteral("03"));
    // Number 2 is left out on purpose: a gap is skipped and does not end the reading.
    triplo(3, QStringLiteral("00001"), QStringLiteral("00012"), QStringLiteral("11"));
    triplo(4, QStringLiteral("00005"), QStringLiteral("00005"), QStringLiteral("12"));
    GravaArquivo(texto);

    paf.LeArquivoINI();

    // Triples 1 and 3 remain: 2 is absent, 4 is beyond the number of nozzles and the row with tank
    // 99 was removed.
    ASSERT_EQ(bicos.RecordCount(), 2);
    bicos.First();
    // Tank and pump become numbers, so "00007" gives 7. The nozzle stays text and keeps its zero,
    // "03".
    EXPECT_EQ(bicos.FieldByName(QStringLiteral("TANQUE"))->AsInteger(), 7);
    EXPECT_EQ(bicos.FieldByName(QStringLiteral("BOMBA"))->AsInteger(), 2);
    EXPECT_EQ(bicos.FieldByName(QStringLiteral("BICO"))->AsString(), QStringLiteral("03"));
    bicos.Next();
    EXPECT_EQ(bicos.FieldByName(QStringLiteral("TANQUE"))->AsInteger(), 1);
    EXPECT_EQ(bicos.FieldByName(QStringLiteral("BOMBA"))->AsInteger(), 12);
    EXPECT_EQ(bicos.FieldByName(QStringLiteral("BICO"))->AsString(), QStringLiteral("11"));
}

TEST_F(FuncoesPAFTest, ANozzleWhoseTankOrPumpHasNoDigitsIsSkipped)
{
    InsereBicos(2);
    gCdsBicos = &bicos;
    // Nozzle 1 has a tank without a digit in it, and nozzle 2 has no BOMBA key at all. Either is
    // enough to drop the whole triple instead of storing a zero.
    GravaArquivo("[POSTO]\r\nTANQUE_1=" + ToWin1252(CodificaArqVerifica(QStringLiteral("ABC")))
        + "\r\nBOMBA_1=" + ToWin1252(CodificaArqVerifica(QStringLiteral("00001")))
        + "\r\nBICO_1=" + ToWin1252(CodificaArqVerifica(QStringLiteral("01")))
        + "\r\nTANQUE_2=" + ToWin1252(CodificaArqVerifica(QStringLiteral("00001")))
        + "\r\nBICO_2=" + ToWin1252(CodificaArqVerifica(QStringLiteral("02"))) + "\r\n");
    paf.LeArquivoINI();
    EXPECT_EQ(bicos.RecordCount(), 0);
}

// --- writing ------------------------------------------------------------------------

TEST_F(FuncoesPAFTest, WritingAndReadingGivesEveryFieldBackAndLeavesTheRestAsItWas)
{
    // A section the writer does not manage, with blanks, quotes and a comment that a parse and
    // rewrite would tidy up. It has to survive byte for byte.
    const QByteArray posto
        = "[POSTO]\r\nTANQUE_1=" + ToWin1252(CodificaArqVerifica(QStringLiteral("00001")))
        + "\r\nBOMBA_1=  \"quoted\"  \r\nBICO_1="
        + ToWin1252(CodificaArqVerifica(QStringLiteral("01"))) + "\r\n; a comment\r\n";
    // Mixes keys the writer knows (Serial, cer) with a key, a section and comments it does not.
    // The known ones are replaced in place and the rest is kept.
    GravaArquivo("; PAF-ECF\r\n[PAFECF]\r\nSerial=old\r\nOUTRA=valor qualquer\r\n" + posto
        + "[TEF]\r\ncer=3\r\n[EXTRA]\r\nCHAVE=1\r\n");

    // The values are written from one object and read into another that still has its defaults, so
    // a field missing from the file cannot pass by keeping its old value.
    TFuncoesPAF escrito;
    PreencheCampos(escrito);
    escrito.GravaArqINI(escrito.gSerial, escrito.gGT, QStringLiteral("MD5"), 0);
    paf.LeArquivoINI();

    for (const TCampo& campo : CamposDoArquivo()) {
        SCOPED_TRACE(campo.nome);
        EXPECT_EQ(campo.texto(paf), campo.texto(escrito));
    }

    const QByteArray bytes = LeBytes(Arquivo());
    EXPECT_TRUE(bytes.startsWith("; PAF-ECF\r\n[PAFECF]\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nOUTRA=valor qualquer\r\n"));
    // Compares the whole section as one block, so a change in order, blanks or line endings shows
    // too.
    EXPECT_TRUE(bytes.contains(posto));
    EXPECT_TRUE(bytes.contains("\r\n[EXTRA]\r\nCHAVE=1\r\n"));
    EXPECT_TRUE(bytes.contains("\r\ncer=41\r\n")) << "a key keeps the case of its name";
    // The text given as the third argument must not reach the file.
    EXPECT_FALSE(bytes.contains("MD5"));
    // The reading above gave the serial back in clear, so its absence here shows that it is stored
    // scrambled and not lost.
    EXPECT_FALSE(bytes.contains("BE091010100011250178")) << "the serial is scrambled";
}

TEST_F(FuncoesPAFTest, ANewFileHoldsTheSectionsInWritingOrder)
{
    PreencheCampos(paf);
    paf.GravaArqINI(paf.gSerial, paf.gGT, QString(), 0);
    // A new file is created with the extension in capitals. Arquivo() spells it in lower case,
    // which on a case-sensitive file system is another name.
    const QByteArray bytes = LeBytes(ExeDir() + QStringLiteral("ArqVerifica.INI"));
    QList<QByteArray> secoes;
    for (const QByteArray& linha : bytes.split('\n'))
        if (linha.startsWith('['))
            secoes << linha.trimmed();
    EXPECT_EQ(secoes,
        (QList<QByteArray> {
            "[PAFECF]", "[FORMAPAGTO]", "[BALANCA]", "[TEF]", "[RSA]", "[GERAL]" }));
    // Index 0 is the header, so this is the first key of the section. value() gives an empty array
    // for an index out of range, so a missing section fails the comparison instead of crashing.
    EXPECT_EQ(Secao(bytes, "GERAL").value(1), QByteArray("DAVPV=1\r"));
}

// The last two fields hold what should be read back. Left null, they mean the same text that was
// written.
struct TCasoSerialGT {
    const char* name;
    QString serial;
    QString total;
    QString serialLido;
    QString totalLido;
};

// The values of real printers must come back as they went: a corrupted serial or
// grand total would block every sale.
TEST_F(FuncoesPAFTest, SerialsAndTotalsComeBackThroughTheFile)
{
    // The 128 bytes from 0x80 to 0xFF, the half that a wrong code page would damage.
    QByteArray alto;
    for (int b = 0x80; b < 0x100; ++b)
        alto.append(static_cast<char>(b));
    // The letters at both ends keep the high bytes away from the edges, where blanks are trimmed:
    // 0xA0 is a no-break space and counts as one.
    const QString oitoBits = QStringLiteral("A") + FromWin1252(alto) + QStringLiteral("Z");
    const TCasoSerialGT casos[] = {
        { "bematech", QStringLiteral("BE091010100011250178"), QStringLiteral("0,00"), {}, {} },
        { "daruma", QStringLiteral("DR0812BR000000123456"), QStringLiteral("1234567,89"), {}, {} },
        { "epson", QStringLiteral("EP0811PR000000000017"), QStringLiteral("99999999999999,99"), {},
            {} },
        { "virtual", QStringLiteral("ECFVIRTUAL000001"), QStringLiteral("-12,50"), {}, {} },
        { "lower_case_and_signs", QStringLiteral("ecf-if 5.0/2"), QStringLiteral("1.234.567,89"),
            {}, {} },
        { "us_total", QStringLiteral("SW031300000000054321"), QStringLiteral("1234.56"), {}, {} },
        { "edge_blanks_are_trimmed", QStringLiteral("  SER 1  "), QStringLiteral(" 10,00 "),
            QStringLiteral("SER 1"), QStringLiteral("10,00") },
        { "eight_bit_bytes", oitoBits, QStringLiteral("8,88"), {}, {} },
        { "empty", QString(), QString(), {}, {} },
    };
    for (const TCasoSerialGT& caso : casos) {
        SCOPED_TRACE(caso.name);
        QFile::remove(Arquivo());
        // One object writes and another reads, so the values can only travel through the file.
        TFuncoesPAF escrito;
        escrito.GravaArqINI(caso.serial, caso.total, QString(), 0);
        TFuncoesPAF lido;
        lido.LeArquivoINI();
        // isNull and not isEmpty: null says that nothing was given for this case, while an empty
        // text could be a real expectation.
        EXPECT_EQ(lido.gSerial, caso.serialLido.isNull() ? caso.serial : caso.serialLido);
        EXPECT_EQ(lido.gGT, caso.totalLido.isNull() ? caso.total : caso.totalLido);
        if (caso.serial == oitoBits) {
            // Compares bytes as well as text, to show that the high half also returns to its
            // original Windows-1252 codes.
            EXPECT_EQ(ToWin1252(lido.gSerial), "A" + alto + "Z");
        }
    }
}

// --- CER counter ----------------------------------------------------------------------

TEST_F(FuncoesPAFTest, TheCerCounterTouchesOnlyItsKey)
{
    // The serial is not properly scrambled and the tank is nonsense: the counter must not touch or
    // rewrite them.
    const QByteArray antes = "[PAFECF]\r\nSerial=abc\r\n[TEF]\r\nTEF=1\r\nCER=5\r\nVIAS=0\r\n"
                             "[POSTO]\r\nTANQUE_1=xyz\r\n";
    GravaArquivo(antes);
    paf.LeArquivoINI();
    ASSERT_EQ(paf.sContaCER, 5);

    // Two steps, 5 to 6 to 7, so the second has to build on what the first left.
    paf.IncrementaContadorCER();
    paf.IncrementaContadorCER();
    EXPECT_EQ(paf.sContaCER, 7);
    // The expected file is made from the original bytes with one replacement, so any other
    // difference, even in a line ending, fails.
    QByteArray esperado = antes;
    esperado.replace("CER=5", "CER=7");
    EXPECT_EQ(LeBytes(Arquivo()), esperado);

    // Resetting writes a zero; it does not remove the key.
    paf.ZeraContadorCER();
    EXPECT_EQ(paf.sContaCER, 0);
    esperado.replace("CER=7", "CER=0");
    EXPECT_EQ(LeBytes(Arquivo()), esperado);
}

TEST_F(FuncoesPAFTest, TheCerCounterIsAddedToTheTefSectionWhenMissing)
{
    GravaArquivo("[TEF]\r\nTEF=1\r\n[GERAL]\r\nDECIMAIS=2\r\n");
    // The file is not read first, so the count starts from the object's own value and the first
    // step writes 1. The new key goes at the end of [TEF], before the next header, and not at the
    // end of the file.
    paf.IncrementaContadorCER();
    EXPECT_EQ(
        LeBytes(Arquivo()), QByteArray("[TEF]\r\nTEF=1\r\nCER=1\r\n[GERAL]\r\nDECIMAIS=2\r\n"));
}

TEST_F(FuncoesPAFTest, WithoutTheFileTheCerCounterDoesNothing)
{
    paf.sContaCER = 7;
    paf.IncrementaContadorCER();
    // The count in memory stays too, so it does not run ahead of a file that was not written.
    EXPECT_EQ(paf.sContaCER, 7);
    paf.ZeraContadorCER();
    EXPECT_EQ(paf.sContaCER, 7);
    // Neither operation may create the file: its absence is what makes LeArquivoINI take the
    // printer settings from the database.
    EXPECT_TRUE(QDir(ExeDir()).entryList(QDir::Files).isEmpty());
}

// --- refresh from the printer -----------------------------------------------------------

class AtualizaINITest : public FuncoesPAFTest {
protected:
    // The date and time expected from the printer come from this fixed clock. The 400 milliseconds
    // are there to be dropped: the test expects 10:20:30 exactly.
    FakeClock relogio { QDate(2024, 3, 15), QTime(10, 20, 30, 400) };
    std::unique_ptr<TDmAcBr> dm;

    void SetUp() override
    {
        FuncoesPAFTest::SetUp();
        dm = std::make_unique<TDmAcBr>();
        DmAcBr = dm.get();
        // The model is chosen before Ativar, and the virtual printer's data is reached after it.
        dm->ACBrECF1->SetModelo(TACBrECFModelo::ecfECFVirtual);
        dm->ACBrECF1->Ativar();
        // The data is changed in a local variable and handed back with SetDados; changing the
        // variable alone is not relied on to alter the printer.
        TECFVirtualDados dados = dm->ACBrECF1->ECFVirtual()->Dados();
        dados.NumSerie = QStringLiteral("BE091010100011250178");
        dados.GrandeTotal = Currency::FromDouble(123456.78);
        dm->ACBrECF1->ECFVirtual()->SetDados(dados);
        // A global that outlives a test. It is cleared so that the values seen later come from the
        // call under test.
        gDadosECF = TDadosECF();
    }

    void TearDown() override
    {
        // The pointer is cleared before the module is destroyed, so the global does not name a
        // dead object. The base TearDown runs last because it was set up first.
        DmAcBr = nullptr;
        dm.reset();
        gDadosECF = TDadosECF();
        FuncoesPAFTest::TearDown();
    }
};

TEST_F(AtualizaINITest, StoresThePrintersSerialAndGrandTotal)
{
    GravaArquivo("[GERAL]\r\nDECIMAIS=3\r\n[POSTO]\r\nTANQUE_1=abc\r\n");
    // Reading comes first: AtualizaINI writes the object's other fields as well, and on an unread
    // object the DECIMAIS=3 of the file could be lost.
    paf.LeArquivoINI();
    paf.AtualizaINI(false);

    EXPECT_EQ(gDadosECF.Serial, QStringLiteral("BE091010100011250178"));
    EXPECT_EQ(gDadosECF.GT, 123456.78);
    EXPECT_EQ(gDadosECF.Data, EncodeDate(2024, 3, 15));
    EXPECT_EQ(gDadosECF.Hora, EncodeTime(10, 20, 30, 0));
    EXPECT_EQ(paf.gSerial, QStringLiteral("BE091010100011250178"));
    // The total becomes text with a decimal comma and no thousands separator, the form that is
    // then stored in the file.
    EXPECT_EQ(paf.gGT, QStringLiteral("123456,78"));

    // A second object shows that the values reached the file and not just the memory of the first.
    TFuncoesPAF lido;
    lido.LeArquivoINI();
    EXPECT_EQ(lido.gSerial, QStringLiteral("BE091010100011250178"));
    EXPECT_EQ(lido.gGT, QStringLiteral("123456,78"));
    EXPECT_EQ(lido.gDecimais, 3);
    // The section matches with no extra empty piece at its end, so other sections now follow it:
    // were it last, the final line break would have added one.
    EXPECT_EQ(
        Secao(LeBytes(Arquivo()), "POSTO"), (QList<QByteArray> { "[POSTO]\r", "TANQUE_1=abc\r" }));
}

TEST_F(AtualizaINITest, DoesNothingWithoutTheFileOrInNfceMode)
{
    paf.AtualizaINI(false);
    EXPECT_FALSE(QFile::exists(Arquivo()));
    // Still empty, so the printer's data was not taken over either: the check for the file comes
    // before that.
    EXPECT_EQ(gDadosECF.Serial, QString());

    GravaArquivo("[GERAL]\r\nDECIMAIS=2\r\n");
    // The file is there now, so it is this mode alone that stops the refresh.
    gEmiteNFCe = 1;
    paf.AtualizaINI(false);
    // Compared as a whole: no section is added and the one key stays as it was.
    EXPECT_EQ(LeBytes(Arquivo()), QByteArray("[GERAL]\r\nDECIMAIS=2\r\n"));
    EXPECT_EQ(gDadosECF.Serial, QString());
}

TEST_F(AtualizaINITest, APrinterErrorReachesTheCallerAndLeavesTheFile)
{
    GravaArquivo("[GERAL]\r\nDECIMAIS=2\r\n");
    // The printer stops answering before the refresh begins.
    dm->ACBrECF1->ECFVirtual()->InjetaFalha(QString(), TECFVirtualFalha::SemResposta);
    EXPECT_THROW(paf.AtualizaINI(false), EACBrECFErro);
    // The printer is read before anything is written, so a failure leaves the file whole and not
    // half updated.
    EXPECT_EQ(LeBytes(Arquivo()), QByteArray("[GERAL]\r\nDECIMAIS=2\r\n"));
}

} // namespace
