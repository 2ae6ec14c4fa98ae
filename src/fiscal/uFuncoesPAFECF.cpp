// The PAF-ECF support unit: the fiscal-printer support object and the text helpers
// the receipt printouts share.
#include "fiscal/uFuncoesPAFECF.h"

#include "data/uDmAuxiliar.h"
#include "data/uLibrary.h"
#include "db/DBClient.h"
#include "db/SqlExpr.h"
#include "fiscal/uDmAcBr.h"
#include "rtl/Dialogs.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"
#include "rtl/Win1252.h"

#include <QDir>
#include <algorithm>
#include <iterator>

// ---------------------------------------------------------------------------
// Text for receipt printers
// ---------------------------------------------------------------------------

namespace {

// Pairs one accented UTF-16 unit with its plain substitute. As a match covers a single unit, only
// a precomposed letter can be listed here; a plain letter followed by a separate combining accent
// passes through RemoveAcentos unchanged.
struct TTrocaLetra {
    char16_t letra;
    char16_t troca;
};

// Applied in this order. Letters not listed (ê, î, û, ë, ý, ...) are printed as typed.
constexpr TTrocaLetra cLetras[] = {
    {u'\u00E1', u'a'}, // á
    {u'\u00E0', u'a'}, // à
    {u'\u00E3', u'a'}, // ã
    {u'\u00E2', u'a'}, // â
    {u'\u00E4', u'a'}, // ä
    {u'\u00C1', u'A'}, // Á
    {u'\u00C0', u'A'}, // À
    {u'\u00C3', u'A'}, // Ã
    {u'\u00C2', u'A'}, // Â
    {u'\u00C4', u'A'}, // Ä
    {u'\u00E9', u'e'}, // é
    {u'\u00E8', u'e'}, // è
    {u'\u00C9', u'E'}, // É
    {u'\u00C8', u'E'}, // È
    {u'\u00ED', u'i'}, // í
    {u'\u00EC', u'i'}, // ì
    {u'\u00CD', u'I'}, // Í
    {u'\u00CC', u'I'}, // Ì
    {u'\u00F3', u'o'}, // ó
    {u'\u00F2', u'o'}, // ò
    {u'\u00F6', u'o'}, // ö
    {u'\u00F5', u'o'}, // õ
    {u'\u00F4', u'o'}, // ô
    {u'\u00D3', u'O'}, // Ó
    {u'\u00D2', u'O'}, // Ò
    {u'\u00D6', u'O'}, // Ö
    {u'\u00D5', u'O'}, // Õ
    {u'\u00D4', u'O'}, // Ô
    {u'\u00FA', u'u'}, // ú
    {u'\u00F9', u'u'}, // ù
    {u'\u00FC', u'u'}, // ü
    {u'\u00DA', u'U'}, // Ú
    {u'\u00D9', u'U'}, // Ù
    {u'\u00DC', u'U'}, // Ü
    {u'\u00E7', u'c'}, // ç
    {u'\u00C7', u'C'}, // Ç
    {u'\u00F1', u'n'}, // ñ
    {u'\u00D1', u'N'}, // Ñ
};

// Deleted when the caller asks for it, in this order.
constexpr char16_t cEspeciais[] = {
    u'<', u'>', u'!', u'@', u'#', u'$', u'%',
    u'\u00A8', // ¨
    u'&', u'*', u'(', u')', u'_', u'+', u'=', u'{', u'}', u'[', u']', u'?', u';', u':', u',',
    u'|', u'"', u'~', u'^',
    u'\u00B4', // ´
    u'`',
    u'\u00E6', // æ
    u'\u00C6', // Æ
    u'\u00F8', // ø
    u'\u00A3', // £
    u'\u00D8', // Ø
    u'\u0192', // ƒ
    u'\u00AA', // ª
    u'\u00BA', // º
    u'\u00BF', // ¿
    u'\u00AE', // ®
    u'\u00BD', // ½
    u'\u00BC', // ¼
    u'\u00DF', // ß
    u'\u00B5', // µ
    u'\u00FE', // þ
    u'\u00FD', // ý
    u'\u00DD', // Ý
};

// Pins the table's size, so a row dropped or added by accident stops the build. A deliberate
// change of either table must update its number here as well.
static_assert(std::size(cLetras) == 38);
static_assert(std::size(cEspeciais) == 46);

} // namespace

// Builds a new text character by character: deletion is tried first, then replacement, and a
// character in neither table is copied. "Pão (açúcar)" gives "Pao acucar" with RemoveEspeciais and
// "Pao (acucar)" without it. Blanks, full stops, hyphens and slashes are in neither table and
// stay. An empty text gives an empty result.
QString RemoveAcentos(const QString& Texto, bool RemoveEspeciais)
{
    // Every replacement is a plain ASCII letter that neither table holds, so one pass
    // over the text gives what the tables applied one after the other give.
    QString result;
    // The result can't outgrow the input, since a character is either dropped or replaced by one
    // other, so this single reservation is enough.
    result.reserve(Texto.size());
    for (const QChar ch : Texto) {
        const char16_t c = ch.unicode();
        // The letter ý shows why the flag matters: it is in the deletion list but not in the
        // letter table, so it vanishes with the flag set and is printed as typed without it.
        if (RemoveEspeciais && std::find(std::begin(cEspeciais), std::end(cEspeciais), c) != std::end(cEspeciais))
            continue;
        const auto troca = std::find_if(std::begin(cLetras), std::end(cLetras),
                                        [c](const TTrocaLetra& t) { return t.letra == c; });
        result.append(troca != std::end(cLetras) ? QChar(troca->troca) : ch);
    }
    return result;
}

// ---------------------------------------------------------------------------
// The PAF-ECF support object and its settings file ArqVerifica.ini
// ---------------------------------------------------------------------------

namespace {

// This spelling is the one looked for first and compared without regard to case; the one below
// serves as the name of a file still to be created.
const QString cArqVerifica = QStringLiteral("ArqVerifica.ini");
const QString cArqVerificaNovo = QStringLiteral("ArqVerifica.INI");

const QString cSecaoPAFECF = QStringLiteral("PAFECF");
const QString cSecaoBalanca = QStringLiteral("BALANCA");
const QString cSecaoFormaPagto = QStringLiteral("FORMAPAGTO");
const QString cSecaoTEF = QStringLiteral("TEF");
const QString cSecaoRSA = QStringLiteral("RSA");
const QString cSecaoGeral = QStringLiteral("GERAL");
const QString cSecaoPosto = QStringLiteral("POSTO");

// Display masks of values by number of decimals; other counts keep the mask there was.
struct TMascaraDecimais {
    // Compared for equality with gDecimais when the settings are loaded, so a count needs its own
    // row here to get a mask.
    int decimais;
    const char16_t* mascara;
};
constexpr TMascaraDecimais cMascarasDec[] = {
    { 2, u"###,###,###,##0.00" },
    { 3, u"###,###,###,###0.000" },
    { 4, u"###,###,###,####0.0000" },
    { 5, u"###,###,###,#####0.00000" },
};

// The report indexes of section GERAL, in file order.
struct TIndiceRelatorio {
    const char16_t* chave;
    // A pointer to member lets LeArquivoINI and GravaArqINI walk the same table, which keeps the
    // key read and the key written for a field identical. A new index needs its field in the class
    // and one row here, with no change to either method.
    int TFuncoesPAF::*campo;
};
// The keys are part of the file format. INDICE_PERCACOM, for instance, fills gIndicePerdaCom;
// respelling a key would make existing files fall back to index 0 for that report.
const TIndiceRelatorio cIndices[] = {
    { u"INDICE_GERENCIAL", &TFuncoesPAF::gIndiceGerencial },
    { u"INDICE_IDENTIFICACAO", &TFuncoesPAF::gIndiceIdentifica },
    { u"INDICE_PARAMETRO", &TFuncoesPAF::gIndiceParametro },
    { u"INDICE_ABASTEC", &TFuncoesPAF::gIndiceAbastec },
    { u"INDICE_ENCERRANTE", &TFuncoesPAF::gIndiceEncerrante },
    { u"INDICE_NFCE", &TFuncoesPAF::gIndiceNFCe },
    { u"INDICE_MESA_ABR", &TFuncoesPAF::gIndiceMesaAbr },
    { u"INDICE_CONF_MESA", &TFuncoesPAF::gIndiceConfMesa },
    { u"INDICE_TRANSF_MESA", &TFuncoesPAF::gIndiceTransfMesa },
    { u"INDICE_AFERICAO", &TFuncoesPAF::gIndiceAfericao },
    { u"INDICE_ESTFISICO", &TFuncoesPAF::gIndiceEstFisico },
    { u"INDICE_PERCACOM", &TFuncoesPAF::gIndicePerdaCom },
    { u"INDICE_RETCOM", &TFuncoesPAF::gIndiceRetCom },
    { u"INDICE_SEMCOM", &TFuncoesPAF::gIndiceSemCom },
    { u"INDICE_PERDAEST", &TFuncoesPAF::gIndicePerdaEst },
    { u"INDICE_DESCONTINUA", &TFuncoesPAF::gIndiceDescontinua },
};

// The payment-form codes of section FORMAPAGTO, in file order.
struct TFormaPagto {
    const char16_t* chave;
    // Works like the report indexes, but for text fields: one row serves both loading and saving.
    QString TFuncoesPAF::*campo;
};
const TFormaPagto cFormasPagto[] = {
    { u"DINHEIRO", &TFuncoesPAF::gDINHEIRO },
    { u"CARTAO", &TFuncoesPAF::gCARTAO },
    { u"CHEQUE", &TFuncoesPAF::gCHEQUE },
    { u"NP", &TFuncoesPAF::gNP },
    { u"CARNE", &TFuncoesPAF::gCARNE },
    { u"BOLETO", &TFuncoesPAF::gBOLETO },
    { u"OUTROS", &TFuncoesPAF::gOUTROS },
    { u"CONVENIO", &TFuncoesPAF::gCONVENIO },
};

QString Chave(const char16_t* texto)
{
    // No length is passed, so fromUtf16 reads up to the terminating zero; the table keys are
    // literals and have one.
    return QString::fromUtf16(texto);
}

// The number of nozzles registered.
int ContaBicosCadastrados()
{
    // An aggregate without grouping returns one row even for an empty table, so the first field
    // can be read without checking for an empty result. Rows with a null id aren't counted.
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    qry.SQL() << QStringLiteral("select count(x.id) from bicos_abastec x");
    qry.Open();
    return qry.Fields(0)->AsInteger();
}

// The digits of the text as an integer; false when there are none or too many.
bool DigitosInteiro(const QString& texto, int& valor)
{
    // Signs and letters around the number are dropped before the conversion: "T01" becomes "01"
    // and then 1. The explicit empty test rejects a text without digits, and TryStrToInt rejects a
    // number beyond the int range.
    const QString digitos = SomenteNumeros(texto);
    return !digitos.isEmpty() && TryStrToInt(digitos, valor);
}

} // namespace

// One function serves both directions because XOR with the same key undoes itself. With the key
// 0x03, "123" (0x31 0x32 0x33) becomes "210" (0x32 0x31 0x30), and a second call gives "123"
// again. A blank (0x20) is stored as "#" (0x23).
QString CodificaArqVerifica(const QString& valor)
{
    // One Latin-1 character per byte, so CodificaXOR works on the bytes themselves.
    const QString bytes = QString::fromLatin1(ToWin1252(valor));
    // XOR with a one-byte key keeps a byte within 0 to 255, so toLatin1 loses nothing. FromWin1252
    // then turns the bytes into the characters that the settings file encodes back to those bytes.
    return FromWin1252(CodificaXOR(bytes, kChaveArqVerifica).toLatin1());
}

// Tries the usual spelling first and scans the folder only when that fails, which matters on file
// systems that distinguish case. The path returned doesn't prove that a file exists: with no match
// it is the name for a new one, so readers must test it themselves.
QString ArquivoArqVerifica()
{
    const QDir pasta(ExeDir());
    if (pasta.exists(cArqVerifica))
        return ExePath(cArqVerifica);
    // Hidden files are listed too, so a hidden settings file is still found. Sorting by name makes
    // the choice repeatable when several spellings lie side by side: the first match wins.
    const QStringList nomes = pasta.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& nome : nomes)
        if (nome.compare(cArqVerifica, Qt::CaseInsensitive) == 0)
            return ExePath(nome);
    return ExePath(cArqVerificaNovo);
}

bool ExisteArqVerifica()
{
    // The lookup gives a path even when nothing matched, hence the separate test on disk.
    return FileExists(ArquivoArqVerifica());
}

// The starting values come from the initialisers beside the fields in the class. A new number,
// flag or pointer needs one there too, or it would start undefined.
TFuncoesPAF::TFuncoesPAF() = default;

// The raw pointers, among them Painel, Aplicativo and JanelaEspera, are not deleted, so their
// owners must free them. Settings changed in memory are not saved here either; that takes a call
// to GravaArqINI.
TFuncoesPAF::~TFuncoesPAF() = default;

// Has two paths: without the file, the printer settings come from the database and the method ends
// early; with it, the sections are read in turn, then the nozzle list, and last the values derived
// from them. A key missing from the file takes the default given in its read call, so a reload can
// reset a field to that default.
void TFuncoesPAF::LeArquivoINI()
{
    const QString arquivo = ArquivoArqVerifica();
    if (!FileExists(arquivo)) {
        // This path leaves the scale, TEF, payment-form and report-index fields untouched, as well
        // as the nozzle list and the decimal format. On a first load they keep the class's
        // starting values.
        CapturaConfigECFBanco();
        gSerial.clear();
        gGT = QStringLiteral("0");
        gDAVPV = true;
        gPosto = true;
        gRestaurante = true;
        return;
    }

    const TIniFile ini(arquivo);

    // The value is trimmed after unscrambling because a blank inside the scrambled text appears as
    // "#" and becomes a blank again only at this point.
    gSerial = Trim(
        CodificaArqVerifica(ini.ReadString(cSecaoPAFECF, QStringLiteral("Serial"), QString())));
    // Trimmed again once unscrambled: blanks written around the total come back as
    // blanks, and the total is read as a number.
    gGT = Trim(CodificaArqVerifica(
        Trim(ini.ReadString(cSecaoPAFECF, QStringLiteral("GTECF"), QString()))));
    gModeloECF = ini.ReadInteger(cSecaoPAFECF, QStringLiteral("Modelo"), 0);
    gPortaECF = ini.ReadString(cSecaoPAFECF, QStringLiteral("Porta"), QString());
    // With the serial keys missing, the printer is set to 9600 baud, 8 data bits, no parity, one
    // stop bit and RTS/CTS handshaking with hardware flow control on.
    gBaudRateECF = ini.ReadInteger(cSecaoPAFECF, QStringLiteral("BaudRate"), 9600);
    gDataBitsECF = ini.ReadInteger(cSecaoPAFECF, QStringLiteral("DataBitsECF"), 8);
    gParityECF = ini.ReadInteger(cSecaoPAFECF, QStringLiteral("ParityECF"), 0);
    gStopBitsECF = ini.ReadInteger(cSecaoPAFECF, QStringLiteral("StopBitsECF"), 0);
    gHandShakingECF = ini.ReadInteger(cSecaoPAFECF, QStringLiteral("HandShakingECF"), 2);
    gHardFlowECF = ini.ReadBool(cSecaoPAFECF, QStringLiteral("HardFlowECF"), true);
    gSoftFlowECF = ini.ReadBool(cSecaoPAFECF, QStringLiteral("SoftFlowECF"), false);
    gCaixa = ini.ReadString(cSecaoPAFECF, QStringLiteral("CAIXA"), QString());
    gPathArqMenu = ini.ReadString(cSecaoPAFECF, QStringLiteral("PATHMENUFISCAL"), QString());

    gModeloBal = ini.ReadInteger(cSecaoBalanca, QStringLiteral("MODELO"), 0);
    gHandShake = ini.ReadInteger(cSecaoBalanca, QStringLiteral("HANDSHAKE"), 0);
    gParity = ini.ReadInteger(cSecaoBalanca, QStringLiteral("PARITY"), 0);
    gStopBits = ini.ReadInteger(cSecaoBalanca, QStringLiteral("STOPBITS"), 0);
    // DATABITIS is the spelling GravaArqINI writes as well. The two must change together, or a
    // saved value would no longer be found and would load as 0.
    gDataBits = ini.ReadInteger(cSecaoBalanca, QStringLiteral("DATABITIS"), 0);
    gBaudRate = ini.ReadInteger(cSecaoBalanca, QStringLiteral("BAUDRATE"), 0);
    gPortaBal = ini.ReadString(cSecaoBalanca, QStringLiteral("PORTASERIAL"), QString());
    gDigito = ini.ReadString(cSecaoBalanca, QStringLiteral("DIGITOVERIFICADOR"), QString());
    gBalAtiva = ini.ReadBool(cSecaoBalanca, QStringLiteral("ATIVA"), false);
    gNumDigito = ini.ReadInteger(cSecaoBalanca, QStringLiteral("NUMDIGITOSCODIGO"), 5);

    for (const TFormaPagto& forma : cFormasPagto)
        this->*forma.campo = ini.ReadString(cSecaoFormaPagto, Chave(forma.chave), QString());

    gTEF = ini.ReadBool(cSecaoTEF, QStringLiteral("TEF"), false);
    gPathTEF = ini.ReadString(
        cSecaoTEF, QStringLiteral("PathTEFDial"), QStringLiteral("C:\\Tef_Dial\\"));
    gCartoes = ini.ReadInteger(cSecaoTEF, QStringLiteral("NumCartoes"), 0);
    sContaCER = ini.ReadInteger(cSecaoTEF, QStringLiteral("CER"), 0);
    sTEFViaUnica = ini.ReadBool(cSecaoTEF, QStringLiteral("VIAS"), true);
    sTipoTef = ini.ReadInteger(cSecaoTEF, QStringLiteral("TIPOTEF"), 0);
    gVerEstadoECF = ini.ReadBool(cSecaoTEF, QStringLiteral("VERESTADOECF"), true);

    gChavePub = ini.ReadString(cSecaoRSA, QStringLiteral("CHAVEPUB"), QString());
    gChavePriv = ini.ReadString(cSecaoRSA, QStringLiteral("CHAVEPRIV"), QString());

    // A profile key missing from an existing file counts as off, whereas a missing file turns the
    // three profiles on.
    gDAVPV = ini.ReadBool(cSecaoGeral, QStringLiteral("DAVPV"), false);
    gPosto = ini.ReadBool(cSecaoGeral, QStringLiteral("POSTO"), false);
    gRestaurante = ini.ReadBool(cSecaoGeral, QStringLiteral("RESTAURANTE"), false);
    // A count out of all reason would build a format string of that many zeros.
    gDecimais = std::clamp(
        ini.ReadInteger(cSecaoGeral, QStringLiteral("DECIMAIS"), 2), 0, kDecimaisMaximo);
    gCodNacional = ini.ReadString(cSecaoGeral, QStringLiteral("CNIEE"), QStringLiteral("0"));
    gValorSangria = ini.ReadFloat(cSecaoGeral, QStringLiteral("VALOR_SANGRIA"), 0);
    for (const TIndiceRelatorio& indice : cIndices)
        this->*indice.campo = ini.ReadInteger(cSecaoGeral, Chave(indice.chave), 0);
    gGerFechaCaixa = ini.ReadBool(cSecaoGeral, QStringLiteral("GER_FECHAR_CAIXA"), false);
    gLXFechaCaixa = ini.ReadBool(cSecaoGeral, QStringLiteral("LX_FECHAR_CAIXA"), false);
    gAbastCupom = ini.ReadInteger(cSecaoGeral, QStringLiteral("ABAST_CUPOM"), 2);
    gVLEnvio = ini.ReadString(cSecaoGeral, QStringLiteral("VIDALINK_ENVIO"), QString());
    gVLResposta = ini.ReadString(cSecaoGeral, QStringLiteral("VIDALINK_RESPOSTA"), QString());
    gUFAlternada = ini.ReadString(cSecaoGeral, QStringLiteral("UF_ALTERNADA"), QString());
    gArqTXTDav = ini.ReadBool(cSecaoGeral, QStringLiteral("ARQ_TXT_DAV"), false);
    gTXTAutomatico = ini.ReadBool(cSecaoGeral, QStringLiteral("TXT_AUTOMATICO"), false);

    // Takes the path found above, so the nozzles come from the same file as the other settings. A
    // database error while counting them leaves this method here, with the fields above already
    // loaded but the decimal format and mask below not yet rebuilt.
    CarregaBicos(arquivo);

    // The benefit service's folders of this machine, when the settings name them.
    if (DmAuxiliar) {
        // An empty setting leaves the component's folder as it was instead of clearing it.
        if (!gVLEnvio.isEmpty())
            DmAuxiliar->PBMVidaLink1->SetPasta_Envio(gVLEnvio);
        if (!gVLResposta.isEmpty())
            DmAuxiliar->PBMVidaLink1->SetPasta_Resposta(gVLResposta);
    }

    // Must follow the clamp of gDecimais. With 3 decimals the format is "0.000" and the mask
    // "###,###,###,###0.000"; with 1 the format is "0.0" and no mask row matches, so gMascaraDec
    // isn't changed. A setting of 12 is cut to 10 before it gets here.
    gFormatoDec = QStringLiteral("0.") + QString(gDecimais, u'0');
    for (const TMascaraDecimais& mascara : cMascarasDec)
        if (mascara.decimais == gDecimais)
            gMascaraDec = QString::fromUtf16(mascara.mascara);
}

// Rebuilds the nozzle list from numbered keys. The database supplies the upper number, the file
// the contents: with 3 nozzles registered, the suffixes 1 to 3 are read, and a fourth set of keys
// in the file would be ignored.
void TFuncoesPAF::CarregaBicos(const QString& arquivo)
{
    // The list is made at start-up; without it there is nothing to fill.
    if (gCdsBicos == nullptr)
        return;
    // Emptied first, so a reload replaces the rows instead of adding them a second time.
    gCdsBicos->EmptyDataSet();
    const int bicos = ContaBicosCadastrados();
    const TIniFile ini(arquivo);
    for (int n = 1; n <= bicos; ++n) {
        const QString sufixo = IntToStr(n);
        const QString tanque = CodificaArqVerifica(
            ini.ReadString(cSecaoPosto, QStringLiteral("TANQUE_") + sufixo, QString()));
        const QString bomba = CodificaArqVerifica(
            ini.ReadString(cSecaoPosto, QStringLiteral("BOMBA_") + sufixo, QString()));
        const QString bico = CodificaArqVerifica(
            ini.ReadString(cSecaoPosto, QStringLiteral("BICO_") + sufixo, QString()));
        int numTanque = 0;
        int numBomba = 0;
        // A missing or unreadable tank or pump number skips that entry but not those after it, so
        // the list can hold fewer rows than there are nozzles registered. The nozzle itself isn't
        // checked: it is stored as text, without taking out its digits.
        if (!DigitosInteiro(tanque, numTanque) || !DigitosInteiro(bomba, numBomba))
            continue;
        gCdsBicos->Append();
        gCdsBicos->FieldByName(QStringLiteral("TANQUE"))->SetAsInteger(numTanque);
        gCdsBicos->FieldByName(QStringLiteral("BOMBA"))->SetAsInteger(numBomba);
        gCdsBicos->FieldByName(QStringLiteral("BICO"))->SetAsString(bico);
        gCdsBicos->Post();
    }
}

// Writes the fields as they stand in memory, so LeArquivoINI must have filled them first;
// otherwise the starting values would replace the stored settings. gFormatoDec and gMascaraDec are
// not written, because loading derives them from DECIMAIS. A new setting needs matching section
// and key names here and in LeArquivoINI.
void TFuncoesPAF::GravaArqINI(const QString& pSerial, const QString& pTotalizador,
    const QString& /*pMD5*/, int /*pModeloECF*/)
{
    // When there is no settings file yet, the path is that of a new "ArqVerifica.INI", so this
    // method has no existence check of its own.
    TIniFile ini(ArquivoArqVerifica());

    // Serial and total come from the arguments, not from gSerial and gGT; a caller that wants
    // memory and file to agree must set those fields itself, as AtualizaINI does. Blanks at either
    // end don't survive the next load, which trims both values.
    ini.WriteString(cSecaoPAFECF, QStringLiteral("Serial"), CodificaArqVerifica(pSerial));
    ini.WriteString(cSecaoPAFECF, QStringLiteral("GTECF"), CodificaArqVerifica(pTotalizador));
    ini.WriteInteger(cSecaoPAFECF, QStringLiteral("Modelo"), gModeloECF);
    ini.WriteString(cSecaoPAFECF, QStringLiteral("Porta"), gPortaECF);
    ini.WriteInteger(cSecaoPAFECF, QStringLiteral("BaudRate"), gBaudRateECF);
    ini.WriteInteger(cSecaoPAFECF, QStringLiteral("DataBitsECF"), gDataBitsECF);
    ini.WriteInteger(cSecaoPAFECF, QStringLiteral("ParityECF"), gParityECF);
    ini.WriteInteger(cSecaoPAFECF, QStringLiteral("StopBitsECF"), gStopBitsECF);
    ini.WriteInteger(cSecaoPAFECF, QStringLiteral("HandShakingECF"), gHandShakingECF);
    ini.WriteBool(cSecaoPAFECF, QStringLiteral("HardFlowECF"), gHardFlowECF);
    ini.WriteBool(cSecaoPAFECF, QStringLiteral("SoftFlowECF"), gSoftFlowECF);
    ini.WriteString(cSecaoPAFECF, QStringLiteral("CAIXA"), gCaixa);
    ini.WriteString(cSecaoPAFECF, QStringLiteral("PATHMENUFISCAL"), gPathArqMenu);

    for (const TFormaPagto& forma : cFormasPagto)
        ini.WriteString(cSecaoFormaPagto, Chave(forma.chave), this->*forma.campo);

    ini.WriteInteger(cSecaoBalanca, QStringLiteral("MODELO"), gModeloBal);
    ini.WriteInteger(cSecaoBalanca, QStringLiteral("HANDSHAKE"), gHandShake);
    ini.WriteInteger(cSecaoBalanca, QStringLiteral("PARITY"), gParity);
    ini.WriteInteger(cSecaoBalanca, QStringLiteral("STOPBITS"), gStopBits);
    ini.WriteInteger(cSecaoBalanca, QStringLiteral("DATABITIS"), gDataBits);
    ini.WriteInteger(cSecaoBalanca, QStringLiteral("BAUDRATE"), gBaudRate);
    ini.WriteString(cSecaoBalanca, QStringLiteral("PORTASERIAL"), gPortaBal);
    ini.WriteString(cSecaoBalanca, QStringLiteral("DIGITOVERIFICADOR"), gDigito);
    ini.WriteBool(cSecaoBalanca, QStringLiteral("ATIVA"), gBalAtiva);
    ini.WriteInteger(cSecaoBalanca, QStringLiteral("NUMDIGITOSCODIGO"), gNumDigito);

    ini.WriteBool(cSecaoTEF, QStringLiteral("TEF"), gTEF);
    ini.WriteString(cSecaoTEF, QStringLiteral("PathTEFDial"), gPathTEF);
    ini.WriteInteger(cSecaoTEF, QStringLiteral("NumCartoes"), gCartoes);
    ini.WriteInteger(cSecaoTEF, QStringLiteral("CER"), sContaCER);
    ini.WriteBool(cSecaoTEF, QStringLiteral("VIAS"), sTEFViaUnica);
    ini.WriteInteger(cSecaoTEF, QStringLiteral("TIPOTEF"), sTipoTef);
    ini.WriteBool(cSecaoTEF, QStringLiteral("VERESTADOECF"), gVerEstadoECF);

    ini.WriteString(cSecaoRSA, QStringLiteral("CHAVEPUB"), gChavePub);
    ini.WriteString(cSecaoRSA, QStringLiteral("CHAVEPRIV"), gChavePriv);

    ini.WriteBool(cSecaoGeral, QStringLiteral("DAVPV"), gDAVPV);
    ini.WriteBool(cSecaoGeral, QStringLiteral("POSTO"), gPosto);
    ini.WriteBool(cSecaoGeral, QStringLiteral("RESTAURANTE"), gRestaurante);
    ini.WriteInteger(cSecaoGeral, QStringLiteral("DECIMAIS"), gDecimais);
    ini.WriteString(cSecaoGeral, QStringLiteral("CNIEE"), gCodNacional);
    ini.WriteFloat(cSecaoGeral, QStringLiteral("VALOR_SANGRIA"), gValorSangria);
    for (const TIndiceRelatorio& indice : cIndices)
        ini.WriteInteger(cSecaoGeral, Chave(indice.chave), this->*indice.campo);
    ini.WriteBool(cSecaoGeral, QStringLiteral("GER_FECHAR_CAIXA"), gGerFechaCaixa);
    ini.WriteBool(cSecaoGeral, QStringLiteral("LX_FECHAR_CAIXA"), gLXFechaCaixa);
    ini.WriteInteger(cSecaoGeral, QStringLiteral("ABAST_CUPOM"), gAbastCupom);
    ini.WriteString(cSecaoGeral, QStringLiteral("VIDALINK_ENVIO"), gVLEnvio);
    ini.WriteString(cSecaoGeral, QStringLiteral("VIDALINK_RESPOSTA"), gVLResposta);
    ini.WriteString(cSecaoGeral, QStringLiteral("UF_ALTERNADA"), gUFAlternada);
    ini.WriteBool(cSecaoGeral, QStringLiteral("ARQ_TXT_DAV"), gArqTXTDav);
    ini.WriteBool(cSecaoGeral, QStringLiteral("TXT_AUTOMATICO"), gTXTAutomatico);
}

// Refreshes serial number and total from the printer, then saves the whole set of fields through
// GravaArqINI, so other settings changed in memory reach the file too.
void TFuncoesPAF::AtualizaINI(bool CapturaMD5Atual)
{
    if (gEmiteNFCe != 0 || !ExisteArqVerifica())
        return;
    // The printer is read before a field or the file is touched: if it fails, the error leaves the
    // method with gSerial, gGT and the stored values unchanged.
    CapturaDadosECF();
    gSerial = gDadosECF.Serial;
    // Fixed at two decimals, without thousands separators: a total of 1234.5 is stored as 1234 and
    // 50 hundredths, with the regional decimal sign between them.
    gGT = FormatFloat(QStringLiteral("0.00"), gDadosECF.GT);
    // GeraMD5PAFECF also writes and signs its own list file, so the flag decides more than the
    // value of gMD5. An error there prevents the save below, although gSerial and gGT already hold
    // the new values.
    if (CapturaMD5Atual)
        gMD5 = GeraMD5PAFECF();
    GravaArqINI(gSerial, gGT, gMD5, gModeloECF);
}

// Writes the single key CER rather than calling GravaArqINI, so unsaved changes to other fields
// stay out of the file. Without the file the counter in memory isn't reset either.
void TFuncoesPAF::ZeraContadorCER()
{
    const QString arquivo = ArquivoArqVerifica();
    if (!FileExists(arquivo))
        return;
    sContaCER = 0;
    TIniFile(arquivo).WriteInteger(cSecaoTEF, QStringLiteral("CER"), sContaCER);
}

// Counts on from the value in memory, not from the one on disk: with sContaCER at 4, the file
// receives 5 whatever it held before. LeArquivoINI must therefore have loaded the counter first.
void TFuncoesPAF::IncrementaContadorCER()
{
    const QString arquivo = ArquivoArqVerifica();
    if (!FileExists(arquivo))
        return;
    ++sContaCER;
    TIniFile(arquivo).WriteInteger(cSecaoTEF, QStringLiteral("CER"), sContaCER);
}

// Serves as the fallback of LeArquivoINI when there is no settings file. It fills the connection
// fields alone; the register number, the menu folder and the other PAFECF settings are not taken
// from the table.
void TFuncoesPAF::CapturaConfigECFBanco()
{
    TSQLQuery qry;
    qry.SetSQLConnection(gConexao);
    qry.SQL() << QStringLiteral("select * from config_pdv");
    qry.Open();
    if (qry.IsEmpty())
        return;
    qry.First();
    gPortaECF = qry.FieldByName(QStringLiteral("PORTA"))->AsString();
    gModeloECF = qry.FieldByName(QStringLiteral("MODELO"))->AsInteger();
    gBaudRateECF = qry.FieldByName(QStringLiteral("BAUDRATE"))->AsInteger();
    gDataBitsECF = qry.FieldByName(QStringLiteral("DATABITS"))->AsInteger();
    gParityECF = qry.FieldByName(QStringLiteral("PARITY"))->AsInteger();
    gStopBitsECF = qry.FieldByName(QStringLiteral("STOPBITS"))->AsInteger();
    gHandShakingECF = qry.FieldByName(QStringLiteral("HANDSHAKING"))->AsInteger();
    // The flow-control flags are read as numbers: 0 is off, and another value is on.
    gHardFlowECF = qry.FieldByName(QStringLiteral("HARDFLOW"))->AsInteger() != 0;
    gSoftFlowECF = qry.FieldByName(QStringLiteral("SOFTFLOW"))->AsInteger() != 0;
}

// Fills gDadosECF in three separate reads, so an error in a later one leaves the earlier values
// new and the rest old. Callers should use the structure only after a normal return, as
// AtualizaINI does.
void TFuncoesPAF::CapturaDadosECF()
{
    TACBrECF& ecf = *DmAcBr->ACBrECF1;
    gDadosECF.Serial = ecf.NumSerie();
    gDadosECF.GT = ecf.GrandeTotal();
    SeparaDataHoraECF(ecf.DataHora(), gDadosECF.Data, gDadosECF.Hora);
}

// Gives callers one way to refresh the counters in both modes. Check the result before using them:
// after a failure on NumCCF, for example, gCDC, gCOO, gGNF and gGRG are new while gCCF, gCRZ and
// gCRO are still old.
bool TFuncoesPAF::CapturaContadoresECF(int pTipo)
{
    if (pTipo != 0) {
        gCDC = gCOO = gGNF = gGRG = gCCF = gCRZ = gCRO = 0;
        return true;
    }
    // The printer reads and the text-to-number conversions share this block, so a standard
    // exception from either ends in the same message and a false result, and doesn't reach the
    // caller.
    try {
        TACBrECF& ecf = *DmAcBr->ACBrECF1;
        gCDC = StrToInt(ecf.NumCDC());
        gCOO = StrToInt(ecf.NumCupom());
        gGNF = StrToInt(ecf.NumGNF());
        gGRG = StrToInt(ecf.NumGRG());
        gCCF = StrToInt(ecf.NumCCF());
        gCRZ = StrToInt(ecf.NumCRZ());
        gCRO = StrToInt(ecf.NumCRO());
        return true;
    } catch (const std::exception&) {
        MessageDlg(QStringLiteral("Erro ao comunicar com o ECF!"), TMsgDlgType::mtWarning, mbOK);
        return false;
    }
}
