// The shared data module at a fuel station: the totalizer control printed at the Z
// reduction, the totalizer file of a period, and two small totalizer readers.
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "fuel/uDmPosto.h"
#include "rtl/Dialogs.h"
#include "rtl/DigitosDataHora.h"
#include "rtl/GravaArquivo.h"
#include "rtl/SysUtils.h"

#include <QStringEncoder>
#include <cmath>

namespace {

TField* Campo(TDataSet* ds, const char* nome)
{
    return ds->FieldByName(QLatin1String(nome));
}

// A value that a field of the file cannot hold. The number fields carry no sign, so a
// negative value is refused whole, as the Sintegra records refuse it: with its record,
// its field and the value.
class ECampoRecusado : public Exception {
public:
    ECampoRecusado(const char* campo, const QString& valor, int largura)
        : Exception(QStringLiteral("Registro C2, campo %1: o valor %2 não cabe em %3 posições.")
                        .arg(QLatin1String(campo), valor)
                        .arg(largura))
    {
    }
};

// A text field of the file: cut to its width and padded with blanks.
QString Texto(const QString& valor, int largura)
{
    return valor.left(largura).leftJustified(largura, QLatin1Char(' '));
}

QString Zeros(const QString& valor, int largura)
{
    return valor.rightJustified(largura, QLatin1Char('0'));
}

// A value with three decimals as its digits alone, zero-filled (1234.567 gives
// "1234567"); a negative one is refused (a value that rounds to zero is no value).
QString Milesimos(const char* campo, double valor, int largura)
{
    const QString texto = FormatFloat(QStringLiteral("0.000"), valor);
    const QString digitos = SomenteNumeros(texto);
    if (texto.startsWith(QLatin1Char('-')) && digitos.count(QLatin1Char('0')) != digitos.size())
        throw ECampoRecusado(campo, texto, largura);
    return Zeros(digitos, largura);
}

// A whole number that must be one; raises EConvertError otherwise.
int Inteiro(const QString& texto)
{
    return StrToInt(Trim(texto));
}

QString StatusAbastecimento(int status)
{
    switch (status) {
    case 1:
        return QStringLiteral("PENDENTE");
    case 2:
        return QStringLiteral("AFERICAO");
    case 3:
        return QStringLiteral("EMITIDO NF");
    case 4:
        return QStringLiteral("EMITIDO CF");
    default:
        // An unknown status is not given the text of the fueling before it.
        return QString();
    }
}

double Trunca3(double valor)
{
    return TruncaDecimais(3, valor).ToDouble();
}

QString Encerrante11(double valor)
{
    return CompletaZerosEsquerda(FormatFloat(QStringLiteral("0.000"), valor), 11);
}

QString Volume(double valor)
{
    return FormatFloat(QStringLiteral("0.000"), valor);
}

// A line of the file built in its final bytes (Windows-1252), field after field, with the
// same rules as Texto and Milesimos above.
class TLinhaBytes {
public:
    explicit TLinhaBytes(QStringEncoder& cp1252)
        : m_cp1252(cp1252)
    {
        m_bytes.reserve(256);
    }

    QByteArray& Bytes() { return m_bytes; }
    // Empty again, its room kept.
    void Limpa() { m_bytes.truncate(0); }

    // The text's characters, one byte each.
    void Acrescenta(const QString& texto)
    {
        const auto* c = reinterpret_cast<const char16_t*>(texto.utf16());
        const qsizetype n = texto.size();
        qsizetype i = 0;
        while (i < n && c[i] < 0x80)
            ++i;
        if (i == n) {
            const qsizetype inicio = m_bytes.size();
            m_bytes.resize(inicio + n);
            char* d = m_bytes.data() + inicio;
            for (qsizetype k = 0; k < n; ++k)
                d[k] = char(c[k]);
        } else {
            m_bytes += m_cp1252.encode(texto);
        }
    }
    void Brancos(qsizetype n)
    {
        if (n > 0)
            m_bytes.append(n, ' ');
    }
    void Texto(const QString& valor, int largura)
    {
        const QString cortado = valor.left(largura);
        Acrescenta(cortado);
        Brancos(largura - cortado.size());
    }
    // A number field: padded with blanks, never cut (a longer number shifts the rest of
    // the record rather than change its value).
    void Numero(const char* campo, const QString& valor, int largura)
    {
        if (valor.startsWith(QLatin1Char('-')))
            throw ECampoRecusado(campo, valor, largura);
        Acrescenta(valor);
        Brancos(largura - valor.size());
    }
    void Milesimos(const char* campo, double valor, int largura)
    {
        if (!std::isfinite(valor) || std::fabs(valor) >= 1e18) {
            Acrescenta(::Milesimos(campo, valor, largura));
            return;
        }
        char digitos[kFormatFloatDigitos];
        bool negativo = false;
        const int n = FormatFloatDigitos(valor, 3, digitos, negativo);
        if (negativo)
            throw ECampoRecusado(campo, FormatFloat(QStringLiteral("0.000"), valor), largura);
        if (n < largura)
            m_bytes.append(largura - n, '0');
        m_bytes.append(digitos, n);
    }

private:
    QStringEncoder& m_cp1252;
    QByteArray m_bytes;
};

} // namespace

bool TDmTrevolo::Encerrantes(TDateTime pDatai, TDateTime pDataf, const QString& pArquivo)
{
    try {
        TSQLQuery q;
        q.SetSQLConnection(gConexao);
        q.SQL() << QStringLiteral("select a.id,a.idproduto,t.tanque_numero,bo.bomba_numero,")
                << QStringLiteral("bi.bico_concentrador,a.descricao,a.data,a.coo_cupom,")
                << QStringLiteral("a.hora,a.encerrante,a.litros,a.status_abastec,a.numserieecf,")
                << QStringLiteral("a.data_emissao,a.hora_emissao,a.notafiscal_num")
                << QStringLiteral("from abastecimentos a, tanques_abastec t,")
                << QStringLiteral("bombas_abastec bo, bicos_abastec bi")
                << QStringLiteral("where a.num_bico = bi.bico_concentrador")
                << QStringLiteral("and bi.id_tanque = t.id")
                << QStringLiteral("and bi.id_bomba = bo.id")
                << QStringLiteral("and a.data >= :pDatai")
                << QStringLiteral("and a.data <= :pDataf")
                // In the order the fuelings were recorded, so two runs over the same
                // data write the same file.
                << QStringLiteral("order by a.data, a.hora, a.id");
        q.ParamByName(QStringLiteral("pDatai"))->SetAsDate(pDatai);
        q.ParamByName(QStringLiteral("pDataf"))->SetAsDate(pDataf);
        q.Open();
        if (q.IsEmpty())
            return false;

        // The file appears whole or not at all: a run that stops leaves no half file
        // that could be taken for the period's record. Lines go out as they are made,
        // so a long period is not held in memory twice.
        TArquivoInteiro arquivo(pArquivo);
        QStringEncoder cp1252("windows-1252");
        const auto escreve = [&](const QString& linha) {
            arquivo.Grava(cp1252.encode(linha + QStringLiteral("\r\n")));
        };

        TClientDataSet* empresa = CdsEmpresa.get();
        const QString cnpj = Zeros(SomenteNumeros(Campo(empresa, "CNPJ_CPF")->AsString()), 14);
        const QString ie = Texto(SomenteNumeros(Campo(empresa, "INSCRICAO_RG")->AsString()), 14);
        escreve(QStringLiteral("C1") + cnpj + ie + QString(14, QLatin1Char(' '))
            + Texto(Trim(Campo(empresa, "RAZAO_SOCIAL")->AsString()), 50));

        TField* idproduto = Campo(&q, "IDPRODUTO");
        TField* tanque = Campo(&q, "TANQUE_NUMERO");
        TField* bomba = Campo(&q, "BOMBA_NUMERO");
        TField* bico = Campo(&q, "BICO_CONCENTRADOR");
        TField* descricao = Campo(&q, "DESCRICAO");
        TField* data = Campo(&q, "DATA");
        TField* hora = Campo(&q, "HORA");
        TField* encerrante = Campo(&q, "ENCERRANTE");
        TField* litros = Campo(&q, "LITROS");
        TField* status = Campo(&q, "STATUS_ABASTEC");
        TField* serie = Campo(&q, "NUMSERIEECF");
        TField* dataEmissao = Campo(&q, "DATA_EMISSAO");
        TField* horaEmissao = Campo(&q, "HORA_EMISSAO");
        TField* coo = Campo(&q, "COO_CUPOM");
        TField* nota = Campo(&q, "NOTAFISCAL_NUM");
        // Each C2 line is built in its bytes into one buffer that keeps its room.
        TLinhaBytes linha(cp1252);
        const QString cnpjC2 = QStringLiteral("C2") + cnpj;
        int registros = 0;
        for (; !q.Eof(); q.Next()) {
            const double enc = encerrante->AsFloat();
            const double lit = litros->AsFloat();
            const int situacao = status->AsInteger();
            linha.Limpa();
            linha.Acrescenta(cnpjC2);
            linha.Numero("PRODUTO", idproduto->AsString(), 15);
            linha.Numero("TANQUE", tanque->AsString(), 3);
            linha.Numero("BOMBA", bomba->AsString(), 3);
            linha.Numero("BICO", QString::number(Inteiro(bico->AsString())), 3);
            linha.Texto(descricao->AsString().left(19), 20);
            AcrescentaData(linha.Bytes(), data->AsDateTime());
            AcrescentaHora(linha.Bytes(), hora->AsDateTime());
            linha.Milesimos("ENCERRANTE_INICIAL", enc - lit, 15);
            linha.Milesimos("ENCERRANTE_FINAL", enc, 15);
            linha.Texto(StatusAbastecimento(situacao), 10);
            linha.Texto(serie->AsString(), 10);
            AcrescentaData(linha.Bytes(), dataEmissao->AsDateTime());
            AcrescentaHora(linha.Bytes(), horaEmissao->AsDateTime());
            linha.Numero("COO", QString::number(coo->AsInteger()), 6);
            linha.Numero("NOTA_FISCAL",
                situacao == 3 ? QString::number(Inteiro(nota->AsString())) : QStringLiteral("0"),
                6);
            linha.Milesimos("LITROS", lit, 10);
            linha.Bytes().append("\r\n", 2);
            arquivo.Grava(linha.Bytes());
            ++registros;
        }
        q.Close();
        escreve(QStringLiteral("C9") + cnpj + ie + Zeros(QString::number(registros), 6));
        arquivo.Confirma();
        return true;
    } catch (const EInOutError& e) {
        // The old file stays; the user is told the disk is full or what failed.
        MessageDlg(e.Message(), TMsgDlgType::mtError, mbOK);
        return false;
    } catch (const ECampoRecusado& e) {
        // No file: the user is told which fueling's value the file cannot carry.
        MessageDlg(e.Message(), TMsgDlgType::mtError, mbOK);
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

void TDmTrevolo::EmiteControleEncerranteReducaoZ()
{
    // The same few statements run for every nozzle: each is prepared once for the
    // report. The report changes no table's definition, and no transaction is held
    // while the concentrator or the printer is waited for.
    const TSQLConnection::TKeepPrepared preparados(gConexao);
    TSQLQuery bicos;
    bicos.SetSQLConnection(gConexao);
    bicos.SQL() << QStringLiteral("select t.tanque_numero,bo.bomba_numero,")
                << QStringLiteral("bi.bico_concentrador,p.descricao,bi.ativo")
                << QStringLiteral("from tanques_abastec t, bombas_abastec bo,")
                << QStringLiteral("bicos_abastec bi, produtos p")
                << QStringLiteral("where bi.id_tanque = t.id")
                << QStringLiteral("and bi.id_bomba = bo.id")
                << QStringLiteral("and t.id_produto = p.id")
                << QStringLiteral("group by t.tanque_numero,bo.bomba_numero,")
                << QStringLiteral("bi.bico_concentrador,p.descricao,bi.ativo");
    bicos.Open();
    if (bicos.IsEmpty())
        return;

    const TDateTime DataZ = RetornaDataUltimaRedZ();
    const TDateTime DataMov = DmAcBr->ACBrECF1->DataMovimento();
    PAFECF->Abre_RelatorioGerencial(PAFECF->gIndiceEncerrante);
    PAFECF->ImprimeRelatorioGerencial(QStringLiteral("CONTROLE DE ENCERRANTES"));
    bool concentrador = true;
    for (; !bicos.Eof(); bicos.Next()) {
        const QString bico = Campo(&bicos, "BICO_CONCENTRADOR")->AsString();
        const bool ativo = Campo(&bicos, "ATIVO")->AsString() == QLatin1String("S");

        // The first nozzle the concentrator does not read ends its use for the report:
        // a concentrator that does not answer would be waited for nozzle after nozzle.
        double C = 0;
        if (concentrador) {
            C = Trunca3(DmPosto->RetornaEncBicoConcentrador(bico));
            concentrador = C != 0;
        }

        // The nozzle's figures are read in one transaction of their own, which ends
        // before its lines go to the printer.
        QStringList linhas;
        TTransacaoTrabalho leitura;
        const int idBico
            = DmPosto->Dados_Bicos(bico) ? Campo(DmPosto->CdsBicos.get(), "ID")->AsInteger() : 0;
        const bool MovDia = DmPosto->VerificaMovtoBicoAbast(DataMov, bico);
        const bool Vendeu = DmPosto->VerificaMovimentoBico(DataZ, bico)
            || DmPosto->VerificaMovimentoBicoNF(DataZ, bico);

        double EI = Trunca3(DmPosto->RetornaEncerranteUltZ(DataZ, bico));
        double V = 0, EncOut = 0, EncIn = 0;
        DmPosto->RetornaDadosVespeb(V, EncOut, EncIn, idBico, DataZ);
        V = Trunca3(V);
        EncOut = Trunca3(EncOut);
        EncIn = Trunca3(EncIn);
        if (V > 0 && EI < EncIn)
            EI = EI + V;
        else if (V < 0 && EI > EncIn && EI > C)
            EI = EI - (-V);
        EI = Trunca3(EI);

        // The nozzle ends the day where its last fueling of the day left it: after an
        // intervention that set the totalizer back, the day's highest reading is one
        // from before it.
        double EF = MovDia ? Trunca3(DmPosto->RetornaEncerranteUltZ(DataMov, bico)) : EI;
        if (std::llround(C * 1000) != std::llround(EF * 1000) && C > 0 && EF > 0 && ativo)
            EF = C;

        const QString inicio = QStringLiteral("#CE:B")
            + CompletaZerosEsquerda(QString::number(StrToInt(Trim(bico))), 2)
            + QStringLiteral("  ");
        const auto linha = [&](double ei, double ef, double volume) {
            linhas << inicio + QStringLiteral("EI") + Encerrante11(ei) + QStringLiteral(" EF")
                    + Encerrante11(ef) + QStringLiteral(" V") + Volume(volume);
        };
        double EncIn2 = 0, EncOut2 = 0;
        TDateTime H;
        if (DmPosto->RetornaDadosDescontinuidade(EncIn2, EncOut2, H, idBico, DataMov)) {
            const auto vendido = [&](int tipo) {
                return Vendeu ? Trunca3(DmPosto->RetornaQuantVendidaPeriodo(DataMov, H, bico, tipo))
                              : 0.0;
            };
            linha(EI, EncOut2, vendido(0));
            linha(EncIn2, EF, vendido(1));
        } else {
            linha(EI, EF, Vendeu ? Trunca3(DmPosto->RetornaQuantVendida(DataZ, bico)) : 0.0);
        }
        leitura.Commit();
        for (const QString& l : linhas)
            PAFECF->ImprimeRelatorioGerencial(l);
    }
    bicos.Close();
    PAFECF->FechaRelatorioGerencial(0);
}

double TDmTrevolo::RetornaEnceranteFinal(int pIDProd)
{
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("select coalesce(max(pedido_itens.ef),0) as total from pedido_itens")
            << QStringLiteral("where pedido_itens.idproduto = :pidprod");
    q.ParamByName(QStringLiteral("pidprod"))->SetAsInteger(pIDProd);
    q.Open();
    const double total = q.Fields(0)->AsFloat();
    q.Close();
    return total;
}

double TDmTrevolo::RetornaVolNotasDescontinuidade(int pIDPerda)
{
    TSQLQuery perda;
    perda.SetSQLConnection(gConexao);
    perda.SQL() << QStringLiteral("select x.ef,x.numbico from bico_perdas x")
                << QStringLiteral("where x.id = :pIDPerda");
    perda.ParamByName(QStringLiteral("pIDPerda"))->SetAsInteger(pIDPerda);
    perda.Open();
    if (perda.IsEmpty())
        return 0;
    const double EF = perda.Fields(0)->AsFloat();
    const QString bico = perda.Fields(1)->AsString();
    perda.Close();

    // The nozzle is compared as a number, so "7" finds the fuelings of "07".
    TSQLQuery q;
    q.SetSQLConnection(gConexao);
    q.SQL() << QStringLiteral("select max(a.encerrante) as ea")
            << QStringLiteral("from abastecimentos a")
            << QStringLiteral("where a.num_bico = cast(:pBico as integer)");
    q.ParamByName(QStringLiteral("pBico"))->SetAsInteger(StrToInt(Trim(bico)));
    q.Open();
    const double ea = q.Fields(0)->IsNull() ? 0.0 : q.Fields(0)->AsFloat();
    q.Close();
    return ea - EF;
}
