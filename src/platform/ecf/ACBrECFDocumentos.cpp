// The fiscal printer component: coupons, linked receipts, management reports, the X
// reading, programming and the journal files, each one command of the printer.
#include "ead/ACBrEAD.h"
#include "ecf/ACBrECF.h"
#include "ecf/ACBrECFComando.h"
#include "ecf/ECFVirtual.h"
#include "rtl/GravaArquivo.h"
#include "rtl/Win1252.h"

#include <limits>

namespace {

// Amounts and quantities arrive as doubles and are turned into Currency, the printer's fixed-point
// type with four decimals, before they reach it. A method whose own parameter would be called
// Valor names it Valor_, since that name would hide this function inside the method.
Currency Valor(double valor)
{
    return Currency::FromDouble(valor);
}

// Each line is converted to Windows-1252 and ended with CR LF, the last one too; an empty list
// gives a file with no bytes. The whole content is built in memory first and written in one call.
void GravaArquivo(const QString& nome, const QStringList& linhas)
{
    QByteArray bytes;
    for (const QString& linha : linhas)
        bytes += ToWin1252(linha) + "\r\n";
    try {
        GravaArquivoInteiro(nome, bytes);
    } catch (const EInOutError& e) {
        // Comando writes an error to the log when it is an EACBrECFErro, so a disk error is turned
        // into that type here and keeps its message.
        throw EACBrECFErro(e.Message());
    }
}

// Wraps journal lines between a header with the serial number and the selection, and a trailer
// with the count. The count leaves out header and trailer: three journal lines give a five-line
// file that ends in FIM|3.
QStringList Cotepe1704(const TECFVirtual& ecf, const QString& selecao, const QStringList& linhas)
{
    QStringList arquivo;
    arquivo << QStringLiteral("MFD|%1|%2").arg(ecf.Dados().NumSerie, selecao);
    arquivo << linhas;
    arquivo << QStringLiteral("FIM|%1").arg(linhas.size());
    return arquivo;
}

QString Dia(TDateTime data)
{
    return data.ToQDate().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

void TACBrECF::SetDevice(const TACBrECFDevice& device)
{
    m_device = device;
    Registra(QStringLiteral("Device %1,%2,%3,%4,%5,%6,%7")
                 .arg(device.Baud)
                 .arg(device.Data)
                 .arg(device.Parity)
                 .arg(device.Stop)
                 .arg(device.HandShake)
                 .arg(device.HardFlow ? QStringLiteral("S") : QStringLiteral("N"),
                     device.SoftFlow ? QStringLiteral("S") : QStringLiteral("N")));
}

void TACBrECF::AbreGaveta()
{
    Comando(QStringLiteral("AbreGaveta"), [](TECFVirtual& ecf) {
        ecf.AbreGaveta();
        // Comando keeps the lambda's result in a variable and returns it, so the lambda cannot be
        // void; commands with nothing to give back return this 0, which is discarded.
        return 0;
    });
}

bool TACBrECF::GavetaAberta()
{
    return Comando(
        QStringLiteral("GavetaAberta"), [](TECFVirtual& ecf) { return ecf.Dados().GavetaAberta; });
}

void TACBrECF::AbreCupom(const QString& CPF_CNPJ, const QString& Nome, const QString& Endereco)
{
    Comando(QStringLiteral("AbreCupom"), [&](TECFVirtual& ecf) {
        // Logged inside the lambda, so the data follows the command name in the log and is missing
        // when Executa has already refused the command.
        Registra(QStringLiteral("  %1|%2|%3").arg(CPF_CNPJ, Nome, Endereco));
        ecf.AbreCupom(CPF_CNPJ, Nome, Endereco);
        return 0;
    });
    // Reached only when Comando returned normally, and after it has cleared the waiting flag. If
    // the reply is lost the coupon is open in the printer, yet the caller gets the exception and
    // this event does not fire.
    if (OnDepoisAbreCupom)
        OnDepoisAbreCupom(CPF_CNPJ, Nome, Endereco);
}

void TACBrECF::VendeItem(const QString& Codigo, const QString& Descricao,
    const QString& AliquotaECF, double Qtd, double ValorUnitario, double ValorDescontoAcrescimo,
    const QString& Unidade, const QString& TipoDescontoAcrescimo, const QString& DescontoAcrescimo,
    int CodDepartamento)
{
    Comando(QStringLiteral("VendeItem"), [&](TECFVirtual& ecf) {
        // All nine texts go in one arg call, which replaces them in a single pass, so a
        // description holding something like %2 is logged as it is. The two adjustment texts are
        // joined in %8.
        Registra(QStringLiteral("  %1|%2|%3|%4|%5|%6|%7|%8|%9")
                     .arg(Codigo, Descricao, AliquotaECF, QString::number(Qtd),
                         QString::number(ValorUnitario), QString::number(ValorDescontoAcrescimo),
                         Unidade, TipoDescontoAcrescimo + DescontoAcrescimo,
                         QString::number(CodDepartamento)));
        ecf.VendeItem(Codigo, Descricao, AliquotaECF, Valor(Qtd), Valor(ValorUnitario),
            Valor(ValorDescontoAcrescimo), Unidade, TipoDescontoAcrescimo, DescontoAcrescimo);
        return 0;
    });
}

void TACBrECF::CancelaItemVendido(int NumItem)
{
    Comando(QStringLiteral("CancelaItemVendido"), [&](TECFVirtual& ecf) {
        ecf.CancelaItemVendido(NumItem);
        return 0;
    });
}

void TACBrECF::SubtotalizaCupom(double DescontoAcrescimo, const QString& MensagemRodape)
{
    Comando(QStringLiteral("SubtotalizaCupom"), [&](TECFVirtual& ecf) {
        ecf.SubtotalizaCupom(Valor(DescontoAcrescimo), MensagemRodape);
        return 0;
    });
}

void TACBrECF::EfetuaPagamento(
    const QString& CodFormaPagto, double Valor_, const QString& Observacao, bool ImprimeVinculado)
{
    Comando(QStringLiteral("EfetuaPagamento"), [&](TECFVirtual& ecf) {
        Registra(QStringLiteral("  %1|%2|%3|%4")
                     .arg(CodFormaPagto, QString::number(Valor_), Observacao,
                         ImprimeVinculado ? QStringLiteral("vinculado") : QString()));
        ecf.EfetuaPagamento(CodFormaPagto, Valor(Valor_), Observacao);
        return 0;
    });
}

void TACBrECF::FechaCupom(const QString& Observacao)
{
    Comando(QStringLiteral("FechaCupom"), [&](TECFVirtual& ecf) {
        ecf.FechaCupom(Observacao);
        return 0;
    });
    if (OnDepoisFechaCupom)
        OnDepoisFechaCupom();
}

double TACBrECF::TotalPago()
{
    return Comando(QStringLiteral("TotalPago"),
        [](TECFVirtual& ecf) { return ecf.Dados().Documento.TotalPago().ToDouble(); });
}

double TACBrECF::Subtotal()
{
    return Comando(QStringLiteral("Subtotal"),
        [](TECFVirtual& ecf) { return ecf.Dados().Documento.Total().ToDouble(); });
}

TACBrECFUltimoCupom TACBrECF::UltimoCupom()
{
    return Comando(QStringLiteral("UltimoCupom"), [](TECFVirtual& ecf) {
        // Copied into the public type while the command runs, so the caller holds no reference
        // into the printer's state. A Z reduction resets this record.
        const TECFVirtualUltimoCupom& ultimo = ecf.Dados().UltimoCupom;
        return TACBrECFUltimoCupom { ultimo.COO, ultimo.Cancelado, ultimo.Total.ToDouble() };
    });
}

void TACBrECF::CancelaCupom()
{
    Comando(QStringLiteral("CancelaCupom"), [](TECFVirtual& ecf) {
        ecf.CancelaCupom();
        return 0;
    });
}

void TACBrECF::AbreCupomVinculado(const QString& COO, const QString& CodFormaPagto, double Valor_)
{
    Comando(QStringLiteral("AbreCupomVinculado"), [&](TECFVirtual& ecf) {
        Registra(QStringLiteral("  %1|%2|%3").arg(COO, CodFormaPagto, QString::number(Valor_)));
        bool ok = false;
        // The number comes as text and may carry spaces or leading zeros: " 000123 " gives 123.
        // Empty or non-numeric text clears ok, and the throw happens inside the command so that it
        // is logged like a refusal by the printer.
        const int coo = Trim(COO).toInt(&ok);
        if (!ok)
            throw EACBrECFErro(QStringLiteral("COO inválido: ") + COO);
        ecf.AbreCupomVinculado(coo, CodFormaPagto, Valor(Valor_));
        return 0;
    });
}

void TACBrECF::AbreRelatorioGerencial(int Indice)
{
    Comando(QStringLiteral("AbreRelatorioGerencial"), [&](TECFVirtual& ecf) {
        ecf.AbreRelatorioGerencial(Indice);
        return 0;
    });
    if (OnDepoisAbreRelatorioGerencial)
        OnDepoisAbreRelatorioGerencial(Indice);
}

void TACBrECF::LinhaCupomVinculado(const QString& Linha)
{
    Comando(QStringLiteral("LinhaCupomVinculado"), [&](TECFVirtual& ecf) {
        ecf.LinhaCupomVinculado(Linha);
        return 0;
    });
}

void TACBrECF::LinhaRelatorioGerencial(const QString& Linha)
{
    Comando(QStringLiteral("LinhaRelatorioGerencial"), [&](TECFVirtual& ecf) {
        ecf.LinhaRelatorioGerencial(Linha);
        return 0;
    });
}

void TACBrECF::FechaRelatorio()
{
    try {
        Comando(QStringLiteral("FechaRelatorio"), [](TECFVirtual& ecf) {
            ecf.FechaRelatorio();
            return 0;
        });
    } catch (const EACBrECFErro&) {
        // Starts as false, so without a handler, or with one that leaves it alone, the error goes
        // on to the caller.
        bool tratado = false;
        if (OnErrorFechaRelatorio)
            OnErrorFechaRelatorio(tratado);
        // A bare throw keeps the original exception type, so callers can still tell missing paper
        // from other errors.
        if (!tratado)
            throw;
        // An error marked as handled ends the call quietly, but the report was not confirmed
        // closed, so OnDepoisFechaRelatorio is skipped.
        return;
    }
    if (OnDepoisFechaRelatorio)
        OnDepoisFechaRelatorio();
}

void TACBrECF::CancelaNaoFiscal()
{
    try {
        Comando(QStringLiteral("CancelaNaoFiscal"), [](TECFVirtual& ecf) {
            ecf.CancelaNaoFiscal();
            return 0;
        });
    } catch (const EACBrECFErro&) {
        // Same agreement as in FechaRelatorio; with no event for success here, a handled error
        // simply falls through to the end.
        bool tratado = false;
        if (OnErrorCancelaNaoFiscal)
            OnErrorCancelaNaoFiscal(tratado);
        if (!tratado)
            throw;
    }
}

void TACBrECF::LeituraX()
{
    Comando(QStringLiteral("LeituraX"), [](TECFVirtual& ecf) {
        ecf.LeituraX();
        return 0;
    });
    if (OnDepoisLeituraX)
        OnDepoisLeituraX();
}

void TACBrECF::LeituraXSerial(const QString& NomeArquivo)
{
    Comando(QStringLiteral("LeituraXSerial"), [&](TECFVirtual& ecf) {
        // Checked inside the command, so a blank name is logged as an error of this command and
        // the printer is never asked for the reading.
        if (Trim(NomeArquivo).isEmpty())
            throw EACBrECFErro(QStringLiteral("Nome do arquivo da leitura X não informado"));
        ecf.LeituraX(ExePath(NomeArquivo));
        return 0;
    });
    if (OnDepoisLeituraX)
        OnDepoisLeituraX();
}

void TACBrECF::ProgramaAliquota(double Aliquota, QChar Tipo, const QString& /*Posicao*/)
{
    Comando(QStringLiteral("ProgramaAliquota"), [&](TECFVirtual& ecf) {
        Registra(QStringLiteral("  %1|%2").arg(QString::number(Aliquota), QString(Tipo)));
        ecf.ProgramaAliquota(Valor(Aliquota), QString(Tipo));
        return 0;
    });
    // The rates read earlier no longer match the printer, so they are marked as unread. A command
    // that threw does not get here.
    m_aliquotasLidas = false;
}

void TACBrECF::ProgramaFormaPagamento(
    const QString& Descricao, bool PermiteVinculado, const QString& /*Posicao*/)
{
    Comando(QStringLiteral("ProgramaFormaPagamento"), [&](TECFVirtual& ecf) {
        Registra(QStringLiteral("  ") + Descricao);
        ecf.ProgramaFormaPagamento(Descricao, PermiteVinculado);
        return 0;
    });
}

void TACBrECF::PafMF_MFD_Espelho(int COOInicial, int COOFinal, const QString& NomeArquivo)
{
    Comando(QStringLiteral("PafMF_MFD_Espelho"), [&](TECFVirtual& ecf) {
        // The file is written before the lambda returns, so a disk failure counts as a failure of
        // the command.
        GravaArquivo(
            ExePath(NomeArquivo), TECFVirtual::TextoJornal(ecf.Jornal(COOInicial, COOFinal)));
        return 0;
    });
}

void TACBrECF::PafMF_MFD_Espelho(
    TDateTime DataInicial, TDateTime DataFinal, const QString& NomeArquivo)
{
    Comando(QStringLiteral("PafMF_MFD_Espelho"), [&](TECFVirtual& ecf) {
        GravaArquivo(ExePath(NomeArquivo),
            TECFVirtual::TextoJornal(ecf.Jornal(DataInicial.ToQDate(), DataFinal.ToQDate())));
        return 0;
    });
}

void TACBrECF::PafMF_MFD_Cotepe1704(int COOInicial, int COOFinal, const QString& NomeArquivo)
{
    Comando(QStringLiteral("PafMF_MFD_Cotepe1704"), [&](TECFVirtual& ecf) {
        // Both numbers are padded to six digits in the header: 42 and 1234 give COO|000042|001234.
        // A longer number is not cut.
        GravaArquivo(ExePath(NomeArquivo),
            Cotepe1704(ecf,
                QStringLiteral("COO|%1|%2")
                    .arg(COOInicial, 6, 10, QLatin1Char('0'))
                    .arg(COOFinal, 6, 10, QLatin1Char('0')),
                ecf.Jornal(COOInicial, COOFinal)));
        return 0;
    });
}

void TACBrECF::PafMF_MFD_Cotepe1704(
    TDateTime DataInicial, TDateTime DataFinal, const QString& NomeArquivo)
{
    Comando(QStringLiteral("PafMF_MFD_Cotepe1704"), [&](TECFVirtual& ecf) {
        GravaArquivo(ExePath(NomeArquivo),
            Cotepe1704(ecf, QStringLiteral("DATA|%1|%2").arg(Dia(DataInicial), Dia(DataFinal)),
                ecf.Jornal(DataInicial.ToQDate(), DataFinal.ToQDate())));
        return 0;
    });
}

void TACBrECF::PafMF_ArqMFD_Binario(
    const QString& NomeArquivo, TDateTime DataInicial, TDateTime DataFinal, bool Assinar)
{
    // Resolved once, so the file that is written and the one signed afterwards are the same.
    const QString arquivo = ExePath(NomeArquivo);
    Comando(QStringLiteral("PafMF_ArqMFD_Binario"), [&](TECFVirtual& ecf) {
        // Tested before anything is written, so a missing signer does not leave an unsigned file
        // behind.
        if (Assinar && !m_ead)
            throw EACBrECFErro(QStringLiteral("Componente EAD não associado ao ECF"));
        // Both dates at zero ask for the whole journal, taken as document numbers from 0 to the
        // largest int. With just one at zero the selection still goes by date.
        const bool tudo = DataInicial.Value() == 0 && DataFinal.Value() == 0;
        const QStringList linhas = tudo ? ecf.Jornal(0, std::numeric_limits<int>::max())
                                        : ecf.Jornal(DataInicial.ToQDate(), DataFinal.ToQDate());
        GravaArquivo(arquivo,
            Cotepe1704(ecf,
                tudo ? QStringLiteral("TUDO")
                     : QStringLiteral("DATA|%1|%2").arg(Dia(DataInicial), Dia(DataFinal)),
                linhas));
        return 0;
    });
    // Signing waits until the command is over and the file is complete. An error here is outside
    // Comando, which neither logs it nor removes the written file.
    if (Assinar)
        m_ead->AssinarArquivoComEAD(arquivo);
}
