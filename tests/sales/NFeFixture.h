// The invoice fixture: the company as an NF-e emitter, a product, a customer, the data
// modules with their fiscal components, and orders made to measure with their items,
// payment lines and instalments.
#pragma once

#include "SalesFixture.h"
#include "data/uDMClientes.h"
#include "data/uDmAuxiliar.h"
#include "fiscal/uDmAcBr.h"

#include <QList>

// Builds the database rows, settings and data modules that a fiscal document is made from, so that
// a test states just what differs from an ordinary sale. SetUp writes the company, one product and
// one customer, creates the three modules behind the globals DmAcBr, DmAuxiliar and DmClientes,
// and loads the company into DmTrevolo. Venda then turns a PedidoNFe into a saved order with its
// rows and returns the order's ID, which a test passes on to the code under test. Row IDs are
// derived from that order ID, and tests rely on the rule to find a given item again.
constexpr int kProdutoNFe = 50;
constexpr int kClienteNFe = 5;

// One item line. Cases name just the fields they change, and such initialisers must follow the
// order of declaration, so moving a field here breaks them. The texts are later read as Latin-1,
// so keep them free of accents.
struct ItemNFe {
    const char* cancelado = "N";
    const char* ean = "7891234567895";
    const char* cst = "000";
    const char* csosn = "102";
    const char* cfop = "5102";
    double valor = 10;
    const char* descricao = "PRATO FEITO COM ARROZ FEIJAO E BIFE ACEBOLADO";
    double quantidade = 1;
    // Discount and surcharge are amounts for the whole line, not per unit: 2 x 10 with a discount
    // of 1 is stored as 19.
    double desconto = 0;
    double acrescimo = 0;
    // The item's stored ICMS, PIS and COFINS; below 0: 18, 1.65 and 7.6% of the line.
    double icms = -1;
    double pis = -1;
    double cofins = -1;
};

// One payment line. The value is what was handed over, with the change still in it: 12 with 2 of
// change pays 10.
struct PagamentoNFe {
    int tipo = 0;
    double valor = 10;
    double troco = 0;
    const char* descricao = "DINHEIRO";
    const char* tipoTef = "";
    const char* rede = "";
};

// What an order is made of. There is no total here, because Venda works it out from the items;
// payments are not checked against it, so a test that needs them equal has to choose the values.
struct PedidoNFe {
    QList<ItemNFe> itens { ItemNFe {} };
    QList<PagamentoNFe> pagamentos {};
    const char* cnpjcpf = "12345678909";
    const char* inscest = "";
    int coo = 0;
    const char* numeroDoc = "";
    const char* ufEntrega = "SP";
    // Instalment values; none is a cash sale.
    QList<double> parcelas {};
    // Stored as null when 0, which is not the same to the queries as a type of 0.
    int tipoEmiss = 0;
};

// Owns the three modules for the length of one test. The globals merely point to them, so code
// that uses a global must run between SetUp and TearDown.
class NFeFixture : public SalesFixture {
protected:
    void SetUp() override
    {
        SalesFixture::SetUp();
        // Rows of earlier tests go first. An emptied nfe_numeracao makes document numbers start
        // again at 1, which several tests expect.
        for (const char* tabela : { "contas", "paf_registro_a2", "nfe_xml", "nfe_numeracao" })
            Sql(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
        Sql(QStringLiteral(
            "update or insert into empresa (id, razao_social, fantasia, cnpj_cpf, inscricao_rg, "
            "insc_munic, cnae, crt, endereco, numero, complemento, bairro, cidade, uf, cep, "
            "cod_municipio, telefone, telefax, email, site) values (1, 'RESTAURANTE BOM PRATO "
            "LTDA', 'BOM PRATO', '14200166000166', '111111111111', '123', '5611-2/01', 2, "
            "'RUA DAS FLORES', '100', 'SALA 2', 'CENTRO', 'SAO PAULO', 'SP', '01001-000', "
            "'3550308', '1133334444', '1133335555', 'contato@bomprato.com.br', "
            "'www.bomprato.com.br') matching (id)"));
        // A plain insert, unlike the two statements around it: it fails if the product already
        // exists.
        Sql(QStringLiteral("insert into produtos (id, descricao, unidade, codigo_ncm, "
                           "aliquota_icms, cod_cest, mva, aliquota_pis, aliquota_cofins, "
                           "aliquota_ipi) values (%1, 'PRATO', 'UN', '21069090', 18, '1709600', "
                           "40, 1.65, 7.6, 0)")
                .arg(kProdutoNFe));
        Sql(QStringLiteral("update or insert into contato (id, nome, endereco, num_end, "
                           "complemento, bairro_end, codcidade, cidade_end, uf_end, cep_end, "
                           "telefone) values (%1, 'CLIENTE DE TESTE', 'AV BRASIL', '5', 'APTO 1', "
                           "'JARDIM', '3550308', 'SAO PAULO', 'SP', '01310-100', '1144445555') "
                           "matching (id)")
                .arg(kClienteNFe));
        m_acbr = std::make_unique<TDmAcBr>();
        DmAcBr = m_acbr.get();
        m_auxiliar = std::make_unique<TDmAuxiliar>();
        DmAuxiliar = m_auxiliar.get();
        m_clientes = std::make_unique<TDmClientes>();
        DmClientes = m_clientes.get();
        TFuncoesPAF& paf = *DmTrevolo->PAFECF;
        paf.gCaixa = QStringLiteral("001");
        paf.gNomeOperador = QStringLiteral("MARIA");
        paf.gMascaraDec = QStringLiteral("#,##0.00");
        paf.gMD5 = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
        TDmTrevolo& dm = *DmTrevolo;
        // These codes are the settings' own, not the document's: version 2 selects layout 3.10,
        // environment 1 is homologation (written as 2 in the document) and form 1 is normal
        // emission.
        dm.sVersaoDF = 2;
        dm.sAmbiente = 1;
        dm.sFormas = 1;
        dm.sUFWS = QStringLiteral("SP");
        dm.sSerial = QStringLiteral("1A2B3C");
        dm.sIDToken = QStringLiteral("1");
        dm.sToken = QStringLiteral("0123456789ABCDEF0123456789ABCDEF0123");
        dm.sCNPJContador = QStringLiteral("11222333000181");
        // Loads the company row into the module, so it has to come after that row is written.
        dm.Dados_Empresa(1);
    }

    void TearDown() override
    {
        // The modules go in the reverse order of their creation, each global cleared before its
        // object is destroyed.
        DmClientes = nullptr;
        m_clientes.reset();
        DmAuxiliar = nullptr;
        m_auxiliar.reset();
        DmAcBr = nullptr;
        m_acbr.reset();
        SalesFixture::TearDown();
    }

    TACBrNFe& Componente() { return *DmAcBr->ACBrNFe1; }

    static void Param(TSQLQuery& q, const char* nome, const QString& valor)
    {
        q.ParamByName(QLatin1String(nome))->SetAsString(valor);
    }

    // A saved order as described, with its items, payment lines and instalments; its ID.
    int Venda(const PedidoNFe& p, int crt = 2)
    {
        // The tax regime is a property of the company, not of the order, so the row is changed and
        // read again by Dados_Empresa. It stays changed until the next call, which sets its own.
        Sql(QStringLiteral("update empresa set crt = %1 where id = 1").arg(crt));
        DmTrevolo->Dados_Empresa(1);
        const int id = GravaPedido(kClassVenda, kClienteNFe);
        // The net amount of a line, used alike for the order's total, the item's stored total and
        // the default taxes, so that the three agree.
        const auto linha
            = [](const ItemNFe& i) { return i.quantidade * i.valor - i.desconto + i.acrescimo; };
        double total = 0;
        // Cancelled items are still inserted below but do not count here: with one cancelled and
        // one standing item of 10, the total is 10.
        for (const ItemNFe& i : p.itens)
            if (QLatin1String(i.cancelado) == QLatin1String("N"))
                total += linha(i);
        {
            TSQLQuery q;
            q.SetSQLConnection(gConexao);
            // The total appears twice in the statement and is bound once by name, which fills both
            // columns.
            q.SQL() << QStringLiteral(
                "update pedido set cnpjcpf = :pDoc, inscest = :pIE, coo = :pCOO, numero_doc = "
                ":pNum, uf_end_entrega = :pUF, valor = :pTotal, valor_total = :pTotal, desconto "
                "= 0, valor_carga_trib = 3.21, val_carga_fed = 1.5, val_carga_est = 1.25, "
                "val_carga_mun = 0.46, end_entrega = 'RUA DA ENTREGA', num_end_entrega = '7', "
                "bairro_end_entrega = 'PORTO', cid_end_entrega = 'SAO PAULO', cep_end_entrega = "
                "'01002-000', cliente = 'CLIENTE DE TESTE', obsnfe_1 = 'OBSERVACAO UM', "
                "nfe_tipoemiss = :pTipoEmiss where id = :pID");
            Param(q, "pDoc", QLatin1String(p.cnpjcpf));
            Param(q, "pIE", QLatin1String(p.inscest));
            q.ParamByName(QStringLiteral("pCOO"))->SetAsInteger(p.coo);
            Param(q, "pNum", QLatin1String(p.numeroDoc));
            Param(q, "pUF", QLatin1String(p.ufEntrega));
            q.ParamByName(QStringLiteral("pTotal"))->SetAsFloat(total);
            // Null stands for an order without an emission type. It matches neither 1 nor 2, so
            // the offline re-send does not pick such an order up.
            if (p.tipoEmiss > 0)
                q.ParamByName(QStringLiteral("pTipoEmiss"))->SetAsInteger(p.tipoEmiss);
            else
                q.ParamByName(QStringLiteral("pTipoEmiss"))->Clear();
            q.ParamByName(QStringLiteral("pID"))->SetAsInteger(id);
            q.ExecSQL();
        }
        // Runs on through the payment lines below, so an order's items and payments have different
        // IDs.
        int n = 0;
        for (const ItemNFe& i : p.itens) {
            ++n;
            TSQLQuery q;
            q.SetSQLConnection(gConexao);
            q.SQL() << QStringLiteral(
                "insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, "
                "desconto, acrescimo, valor_total, cancelado, num_item, ean13, cst, csosn, cfop, "
                "aliq_icms, base_icms, valor_icms, aliq_pis, base_pis, valor_pis, cst_pis, "
                "aliq_cofins, base_cofins, valor_cofins, cst_cofins, unidade) values (:pID, "
                ":pPed, :pProd, :pDesc, :pQtd, :pValor, :pDescIt, :pAcresc, :pTotal, :pCanc, "
                ":pNum, "
                ":pEAN, :pCst, :pCsosn, :pCfop, 18, :pTotal, :pIcms, 1.65, :pTotal, :pPis, '01', "
                "7.6, :pTotal, :pCofins, '01', 'UN')");
            // Order 7 gives items 701, 702 and so on. Tests address an item as id * 100 + 1; the
            // rule holds while an order has fewer than 100 lines.
            q.ParamByName(QStringLiteral("pID"))->SetAsInteger(id * 100 + n);
            q.ParamByName(QStringLiteral("pPed"))->SetAsInteger(id);
            q.ParamByName(QStringLiteral("pProd"))->SetAsInteger(kProdutoNFe);
            Param(q, "pDesc", QLatin1String(i.descricao));
            q.ParamByName(QStringLiteral("pValor"))->SetAsFloat(i.valor);
            Param(q, "pCanc", QLatin1String(i.cancelado));
            q.ParamByName(QStringLiteral("pNum"))->SetAsInteger(n);
            Param(q, "pEAN", QLatin1String(i.ean));
            Param(q, "pCst", QLatin1String(i.cst));
            Param(q, "pCsosn", QLatin1String(i.csosn));
            Param(q, "pCfop", QLatin1String(i.cfop));
            q.ParamByName(QStringLiteral("pQtd"))->SetAsFloat(i.quantidade);
            q.ParamByName(QStringLiteral("pDescIt"))->SetAsFloat(i.desconto);
            q.ParamByName(QStringLiteral("pAcresc"))->SetAsFloat(i.acrescimo);
            // Fills the item's total and its three tax bases at once, all with the net amount.
            q.ParamByName(QStringLiteral("pTotal"))->SetAsFloat(linha(i));
            // A negative amount asks for the computed tax, so a line of 10 gets 1.80; an amount of
            // 0 is taken as given and stored as 0.
            q.ParamByName(QStringLiteral("pIcms"))
                ->SetAsFloat(i.icms >= 0 ? i.icms : linha(i) * 0.18);
            q.ParamByName(QStringLiteral("pPis"))
                ->SetAsFloat(i.pis >= 0 ? i.pis : linha(i) * 0.0165);
            q.ParamByName(QStringLiteral("pCofins"))
                ->SetAsFloat(i.cofins >= 0 ? i.cofins : linha(i) * 0.076);
            q.ExecSQL();
        }
        for (const PagamentoNFe& f : p.pagamentos) {
            ++n;
            TSQLQuery q;
            q.SetSQLConnection(gConexao);
            q.SQL() << QStringLiteral(
                "insert into pedido_formapag (id, idpedido, id_formapag_cupom, valor, troco, "
                "tipo_documento, descricao, tipo_tef, nome_rede, nsu_doc, cnpj_operadora) values "
                "(:pID, :pPed, 1, :pValor, :pTroco, :pTipo, :pDesc, :pTef, :pRede, '123456', "
                "'01027058000191')");
            q.ParamByName(QStringLiteral("pID"))->SetAsInteger(id * 100 + n);
            q.ParamByName(QStringLiteral("pPed"))->SetAsInteger(id);
            q.ParamByName(QStringLiteral("pValor"))->SetAsFloat(f.valor);
            q.ParamByName(QStringLiteral("pTroco"))->SetAsFloat(f.troco);
            q.ParamByName(QStringLiteral("pTipo"))->SetAsInteger(f.tipo);
            Param(q, "pDesc", QLatin1String(f.descricao));
            Param(q, "pTef", QLatin1String(f.tipoTef));
            Param(q, "pRede", QLatin1String(f.rede));
            q.ExecSQL();
        }
        // Instalments are in a table of their own, so their IDs may start again at 1.
        int parcela = 0;
        for (const double v : p.parcelas) {
            ++parcela;
            TSQLQuery q;
            q.SetSQLConnection(gConexao);
            q.SQL() << QStringLiteral(
                "insert into contas (id, idcontato, idempresa, idpedido, tipo, numconta, "
                "data_venc, valor_conta) values (:pID, :pCli, 1, :pPed, 0, :pNum, :pVenc, "
                ":pValor)");
            q.ParamByName(QStringLiteral("pID"))->SetAsInteger(id * 100 + parcela);
            q.ParamByName(QStringLiteral("pCli"))->SetAsInteger(kClienteNFe);
            q.ParamByName(QStringLiteral("pPed"))->SetAsInteger(id);
            // Reads as position and count, such as 1/2 and 2/2, and is what the document shows as
            // the duplicate's number.
            Param(q, "pNum", QStringLiteral("%1/%2").arg(parcela).arg(p.parcelas.size()));
            // Due dates are whole months after 10 January 2026: the first falls on 10 February,
            // the second on 10 March.
            q.ParamByName(QStringLiteral("pVenc"))
                ->SetAsDate(TDateTime::FromDate(QDate(2026, 1, 10).addMonths(parcela)));
            q.ParamByName(QStringLiteral("pValor"))->SetAsFloat(v);
            q.ExecSQL();
        }
        return id;
    }

    std::unique_ptr<TDmAcBr> m_acbr;
    std::unique_ptr<TDmAuxiliar> m_auxiliar;
    std::unique_ptr<TDmClientes> m_clientes;
};
