// The NFC-e receipt of the shared data module printed as text on the fiscal printer,
// inside a management report, in 48 columns.
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "nfe/NFeWebServices.h"
#include "rtl/SysUtils.h"

namespace {

const QString kTraco = QString(48, QLatin1Char('-'));

// Where the consumer consults an NFC-e by its key: Amazonas and Rio Grande do Sul
// keep their own portals, every other state the national one ("AN"). The addresses
// are the installation's, in the consultation entries of the web-service table.
QString EnderecoConsulta(const QString& ufAux, int ambiente)
{
    const QString uf = Trim(ufAux).toUpper();
    const QString secao
        = uf == QLatin1String("AM") || uf == QLatin1String("RS") ? uf : QStringLiteral("AN");
    try {
        return LerEnderecosWebServices(ExeDir() + QStringLiteral("NFeWebServices.ini"), secao,
            ambiente, TFormaEmissao::teNormal)
            .ConsultaNFCe;
    } catch (const Exception&) {
        // A table without the entry leaves the line blank; the key printed below still
        // lets the consumer find the document.
        return QString();
    }
}

// A consumer without a document, or with the unidentified customer's CPF, is not
// identified on the NFC-e, and so not on its receipt.
bool ConsumidorIdentificado(const QString& cnpjcpf)
{
    const QString digitos = SomenteNumeros(cnpjcpf);
    return !digitos.isEmpty() && digitos != QLatin1String("11111111111");
}

} // namespace

void TDmTrevolo::EmitereGerecialNFCe(int pIDPedido, const QString& /*Path_BMP*/)
{
    TFuncoesPAF& paf = *PAFECF;
    const QString consulta = EnderecoConsulta(sUFWSAux, sAmbiente + 1);
    if (!paf.AbrePortaSerial())
        return;
    // No order, no receipt: a receipt of nothing would stand for a document.
    if (!Dados_Pedido(pIDPedido, 0) || CdsPedidos->IsEmpty())
        return;
    Dados_PedidoItens(pIDPedido);
    Dados_PedidoFP(pIDPedido, false);
    if (!CdsEmpresa->Active())
        Dados_Empresa(gIDEmpresa);
    // A report that did not open takes no lines (its failure has been shown).
    if (!paf.Abre_RelatorioGerencial(paf.gIndiceNFCe))
        return;

    const auto linha = [&paf](const QString& texto) { paf.ImprimeRelatorioGerencial(texto); };
    const auto empresa = [this](const char* nome) {
        return Trim(CdsEmpresa->FieldByName(QLatin1String(nome))->AsString());
    };
    const auto pedido
        = [this](const char* nome) { return CdsPedidos->FieldByName(QLatin1String(nome)); };
    const auto item
        = [this](const char* nome) { return CdsPedidoItens->FieldByName(QLatin1String(nome)); };
    const auto valor = [](int largura, int decimais, TField* campo) {
        return FormataValorAlinhado(largura, decimais, campo->AsFloat());
    };

    linha(empresa("RAZAO_SOCIAL"));
    linha(QStringLiteral("CNPJ: ") + empresa("CNPJ_CPF") + QStringLiteral(" - IE: ")
        + empresa("INSCRICAO_RG"));
    linha(empresa("ENDERECO") + QStringLiteral(", ") + empresa("NUMERO") + QStringLiteral(" - ")
        + empresa("BAIRRO"));
    linha(empresa("CIDADE") + QStringLiteral(" - ")
        + CdsEmpresa->FieldByName(QStringLiteral("UF"))->AsString());
    linha(kTraco);

    linha(QStringLiteral("        DANFE NFC-e Documento auxiliar          "));
    linha(QStringLiteral("     da Nota Fiscal de Consumidor Eletrônica    "));
    linha(QStringLiteral("  Não permite aproveitamento de crédido do ICMS "));
    linha(kTraco);

    linha(QStringLiteral("Código  Descrição"));
    linha(QStringLiteral("   Quant.    Und.        Vl.Unit        Vl.Total"));
    linha(kTraco);

    int itens = 0;
    for (CdsPedidoItens->First(); !CdsPedidoItens->Eof(); CdsPedidoItens->Next()) {
        if (item("CANCELADO")->AsString() != QLatin1String("N"))
            continue;
        linha(item("EAN13")->AsString() + QStringLiteral(" - ")
            + item("DESCRICAO")->AsString().left(29));
        linha(QStringLiteral("   ") + valor(8, 3, item("QUANTIDADE")) + QStringLiteral("   ")
            + item("UNIDADE")->AsString() + QStringLiteral("   ") + valor(8, 2, item("VALOR"))
            + QStringLiteral("   ") + valor(8, 2, item("VALOR_TOTAL")));
        ++itens;
    }

    linha(kTraco);
    linha(QStringLiteral("QTD. Total de itens: ") + QString::number(itens));
    linha(QStringLiteral("Valor dos produtos: ") + valor(10, 2, pedido("VALOR")));
    linha(QStringLiteral("Valor Desconto....: ") + valor(10, 2, pedido("DESCONTO")));
    linha(QStringLiteral("Valor Acrescimos..: ") + valor(10, 2, pedido("ACRESCIMO")));
    linha(QStringLiteral("Valor total NFCe..: ") + valor(10, 2, pedido("VALOR_TOTAL")));
    linha(QString());

    linha(QStringLiteral("FORMA DE PAGAMENTO"));
    double troco = 0;
    for (CdsPedidoFP->First(); !CdsPedidoFP->Eof(); CdsPedidoFP->Next()) {
        linha(CdsPedidoFP->FieldByName(QStringLiteral("DESCRICAO"))->AsString()
            + QStringLiteral(" - ")
            + valor(10, 2, CdsPedidoFP->FieldByName(QStringLiteral("VALOR"))));
        troco += CdsPedidoFP->FieldByName(QStringLiteral("TROCO"))->AsFloat();
    }
    if (troco > 0)
        linha(QStringLiteral("Valor do troco..: ") + FormataValorAlinhado(10, 2, troco));
    linha(kTraco);

    linha(
        QStringLiteral("Tributos totais incidentes: ") + valor(10, 2, pedido("VALOR_CARGA_TRIB")));
    linha(QStringLiteral("Lei federal 12.741/2012"));
    linha(kTraco);
    linha(QStringLiteral("MD-5:") + paf.gMD5);
    linha(kTraco);

    if (sAmbiente != 0) {
        linha(QStringLiteral("Emitida em ambiente de homologação."));
        linha(QStringLiteral("Sem valor fiscal."));
        linha(kTraco);
    }

    linha(QStringLiteral("Número: ") + pedido("NUMERO_DOC")->AsString()
        + QStringLiteral(" - Série: 001"));
    linha(QStringLiteral("Emissão: ")
        + FormatDateTime(QStringLiteral("dd/mm/yyyy"), pedido("DATA_ENTREGA")->AsDateTime())
        + QStringLiteral(" ")
        + FormatDateTime(QStringLiteral("hh:nn:ss"), pedido("HORA_ENTREGA")->AsDateTime()));
    linha(kTraco);

    linha(QStringLiteral("Consulte pela chave de acesso em:"));
    linha(consulta);
    linha(QString());

    linha(QStringLiteral("CHAVE DE ACESSO"));
    linha(pedido("CHAVE_NFE")->AsString());
    linha(kTraco);

    linha(QStringLiteral("CONSUMIDOR"));
    if (ConsumidorIdentificado(pedido("CNPJCPF")->AsString())) {
        linha(QStringLiteral("CPF/CNPJ: ") + pedido("CNPJCPF")->AsString());
        linha(pedido("CLIENTE")->AsString());
        linha(pedido("END_ENTREGA")->AsString() + QStringLiteral(", ")
            + pedido("NUM_END_ENTREGA")->AsString() + QStringLiteral(" - ")
            + pedido("BAIRRO_END_ENTREGA")->AsString());
        linha(pedido("CID_END_ENTREGA")->AsString() + QStringLiteral(" - ")
            + pedido("UF_END_ENTREGA")->AsString() + QStringLiteral(" - ") + QStringLiteral("CEP:")
            + pedido("CEP_END_ENTREGA")->AsString());
    } else {
        linha(QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO"));
    }
    linha(kTraco);

    linha(QStringLiteral("Protoculo de autorização"));
    linha(pedido("PROTOCOLO_NFE")->AsString() + QStringLiteral(" ")
        + FormatDateTime(QStringLiteral("dd/mm/yyyy"), pedido("DATA_AUTORIZA")->AsDateTime())
        + QStringLiteral(" ")
        + FormatDateTime(QStringLiteral("hh:nn:ss"), pedido("HORA_AUTORIZA")->AsDateTime()));
    linha(kTraco);

    paf.FechaRelatorioGerencial(0);
    paf.FechaPortaSerial();
}
