// The coupon customer and the pre-sales: a contact copied onto an order and a service
// order, the default customer and an order's customer as the coupon's, the open pre-sales
// and DAVs, and the closing text of the coupons the system issues on its own.
#include "SalesFixture.h"
#include "data/uDMClientes.h"

namespace {

// Contacts laid down for these tests: the default customer and an order's customer, each
// with a main address that differs from its delivery address in every field.
enum : int { kContatoCliente = 40, kContatoAusente = 99 };

// The fixture gives each test a contact table with known rows and its own customers module behind
// the global DmClientes. The coupon customer, gClienteCupom, is also global and the tests
// overwrite it freely, so its value is saved in SetUp and put back in TearDown.
class PreVendaTest : public SalesFixture {
protected:
    void SetUp() override
    {
        SalesFixture::SetUp();
        // Emptied before the two inserts, so the tests start with just the default customer ("P")
        // and the order's customer ("C"). This is also what makes kContatoAusente a customer that
        // is not on file.
        Sql(QStringLiteral("delete from contato"));
        Contato(kClientePadrao, QStringLiteral("P"));
        Contato(kContatoCliente, QStringLiteral("C"));
        // Matching on the id makes this work whether or not company 1 is already there. The
        // closing-text tests rely on the CNPJ given here and change the state afterwards.
        Sql(QStringLiteral("update or insert into empresa (id, razao_social, uf, cnpj_cpf, crt, "
                           "cod_assin, perfil_pafecf) values (1, 'LOJA', 'SP', "
                           "'12.345.678/0001-95', 0, 0, 'N') matching (id)"));
        m_clientes = std::make_unique<TDmClientes>();
        // DmClientes is a plain pointer that owns nothing; m_clientes holds the module and decides
        // its lifetime.
        DmClientes = m_clientes.get();
        m_clienteAnterior = gClienteCupom;
    }

    void TearDown() override
    {
        gClienteCupom = m_clienteAnterior;
        // Cleared before the module is destroyed, so the global never points at a deleted object.
        // The base fixture is taken down last, mirroring SetUp.
        DmClientes = nullptr;
        m_clientes.reset();
        SalesFixture::TearDown();
    }

    // A contact whose every text starts with `p` ("P-NOME", "P-ENT-RUA" ...), so a test
    // sees which column went where.
    static void Contato(int id, const QString& p)
    {
        // The state columns are the prefix plus one letter, M for the main address and E for the
        // delivery one: "C" gives CM and CE. Even a two-letter field therefore shows which address
        // it was taken from.
        Sql(QStringLiteral(
            "insert into contato (id, nome, endereco, num_end, complemento, bairro_end, "
            "cidade_end, uf_end, cep_end, end_entrega, num_end_entrega, compl_ent, "
            "bairro_end_entrega, cid_end_entrega, uf_end_ent, cep_end_entrega, cnpj_cpf, "
            "insc_rg, ativo) values (%1, '%2-NOME', '%2-RUA', '%2-N', '%2-COMPL', '%2-BAIRRO', "
            "'%2-CIDADE', '%2M', '%2-CEP', '%2-ENT-RUA', '%2-ENT-N', '%2-ENT-COMPL', "
            "'%2-ENT-BAIRRO', '%2-ENT-CIDADE', '%2E', '%2-ENT-CEP', '%2-CPF', '%2-RG', 'T')")
                .arg(id)
                .arg(p));
    }

    // The order `id` back in CdsPedidos.
    void Abre(int id) { ASSERT_TRUE(DmTrevolo->Dados_Pedido(id, 0)); }

private:
    // Owner of the module DmClientes points at, from SetUp to TearDown.
    std::unique_ptr<TDmClientes> m_clientes;
    // The coupon customer as it stood before the test.
    TClienteCupom m_clienteAnterior;
};

// The ten columns each document takes from the contact, in the contact's order: name,
// delivery address, CNPJ/CPF and registration.
const char* const kDoContato[] = { "C-NOME", "C-ENT-RUA", "C-ENT-N", "C-ENT-COMPL", "C-ENT-BAIRRO",
    "C-ENT-CIDADE", "CE", "C-ENT-CEP", "C-CPF", "C-RG" };

TEST_F(PreVendaTest, TheContactGoesOntoTheOrderBeingEdited)
{
    const int id = GravaPedido(kClassVenda, kContatoCliente);
    // An ASSERT that fails inside Abre leaves that helper alone, not the test: the failure is
    // recorded and the lines below still run.
    Abre(id);
    DmTrevolo->CdsPedidos->Edit();
    // PreencheDadosCliente is told just the kind of document, 0 for the order, so the contact has
    // to be loaded in DmClientes before the call.
    ASSERT_TRUE(DmClientes->Dados_Contato(kContatoCliente));
    DmTrevolo->PreencheDadosCliente(0);
    // Runs parallel to kDoContato: field i must receive text i. A column added to one list needs
    // its counterpart at the same place in the other.
    const char* const campos[]
        = { "CLIENTE", "END_ENTREGA", "NUM_END_ENTREGA", "COMPL_END_ENTREGA", "BAIRRO_END_ENTREGA",
              "CID_END_ENTREGA", "UF_END_ENTREGA", "CEP_END_ENTREGA", "CNPJCPF", "INSCEST" };
    for (std::size_t i = 0; i < std::size(campos); ++i) {
        SCOPED_TRACE(campos[i]);
        EXPECT_EQ(Pedido(campos[i])->AsString(), QLatin1String(kDoContato[i]));
    }
    // Beyond the fields in memory, the copied data must survive being saved. The query joins two
    // of the columns, and since SQL's || yields null when either side is null, losing one of them
    // spoils the whole text.
    ASSERT_TRUE(GravaDados(DmTrevolo->CdsPedidos.get()));
    EXPECT_EQ(
        Texto(QStringLiteral("select cliente || '|' || cnpjcpf from pedido where id = %1").arg(id)),
        QStringLiteral("C-NOME|C-CPF"));
}

TEST_F(PreVendaTest, TheContactGoesOntoTheServiceOrderBeingEdited)
{
    // The result is not checked: the call is there to have CdsOS open, so that Append can start a
    // new service order in it.
    DmTrevolo->Dados_OS(-1);
    DmTrevolo->CdsOS->Append();
    ASSERT_TRUE(DmClientes->Dados_Contato(kContatoCliente));
    DmTrevolo->PreencheDadosCliente(1);
    // The service order has its own names for the same ten values, again in the order of
    // kDoContato.
    const char* const campos[] = { "CONTATO", "ENDERECO", "NUMERO", "COMPLEMENTO", "BAIRRO",
        "CIDADE", "UF", "CEP", "CNPJCPF", "INSCRICAORG" };
    for (std::size_t i = 0; i < std::size(campos); ++i) {
        SCOPED_TRACE(campos[i]);
        EXPECT_EQ(DmTrevolo->CdsOS->FieldByName(QLatin1String(campos[i]))->AsString(),
            QLatin1String(kDoContato[i]));
    }
    // Drops the appended record, so no service order is written.
    DmTrevolo->CdsOS->Cancel();
}

TEST_F(PreVendaTest, AnotherKindOfDocumentTakesNothing)
{
    Abre(GravaPedido(kClassVenda, kContatoCliente));
    DmTrevolo->CdsPedidos->Edit();
    // A text that neither contact holds, so an overwritten field and an emptied one both show up
    // as a difference.
    Pedido("CLIENTE")->SetAsString(QStringLiteral("ANTES"));
    ASSERT_TRUE(DmClientes->Dados_Contato(kContatoCliente));
    // Kind 2 is neither the order (0) nor the service order (1), and the order being edited must
    // keep its customer.
    DmTrevolo->PreencheDadosCliente(2);
    EXPECT_EQ(Pedido("CLIENTE")->AsString(), QStringLiteral("ANTES"));
    DmTrevolo->CdsPedidos->Cancel();
}

TEST_F(PreVendaTest, TheDefaultCustomerFillsTheCouponFromItsMainAddress)
{
    // Starts from a blank customer, so that nothing left by earlier code can pass for copied data.
    // The plate and odometer are set because they do not come from the contact and must still be
    // there after the call.
    gClienteCupom = TClienteCupom();
    gClienteCupom.Placa = QStringLiteral("ABC1234");
    gClienteCupom.Odometro = QStringLiteral("12000");
    DmTrevolo->PreencheClientPadraoRegistro();
    EXPECT_EQ(gClienteCupom.ID, kClientePadrao);
    // Main address, not delivery: P-RUA rather than P-ENT-RUA, and PM rather than PE for the
    // state.
    const QStringList esperado { QStringLiteral("P-NOME"), QStringLiteral("P-RUA"),
        QStringLiteral("P-N"), QStringLiteral("P-COMPL"), QStringLiteral("P-BAIRRO"),
        QStringLiteral("P-CIDADE"), QStringLiteral("PM"), QStringLiteral("P-CEP"),
        QStringLiteral("P-CPF"), QStringLiteral("P-RG"), QStringLiteral("ABC1234"),
        QStringLiteral("12000") };
    const QStringList lido { gClienteCupom.Cliente, gClienteCupom.Endereco, gClienteCupom.Numero,
        gClienteCupom.Complemento, gClienteCupom.Bairro, gClienteCupom.Cidade, gClienteCupom.UF,
        gClienteCupom.Cep, gClienteCupom.CPF, gClienteCupom.Identidade, gClienteCupom.Placa,
        gClienteCupom.Odometro };
    EXPECT_EQ(lido, esperado);
}

TEST_F(PreVendaTest, AMissingDefaultCustomerLeavesTheCouponCustomerAsItWas)
{
    Sql(QStringLiteral("delete from contato where id = %1").arg(kClientePadrao));
    gClienteCupom = TClienteCupom();
    // Recognisable values that must both survive: when the default customer is not found, the call
    // changes neither the id nor the name.
    gClienteCupom.ID = 7;
    gClienteCupom.Cliente = QStringLiteral("ANTERIOR");
    DmTrevolo->PreencheClientPadraoRegistro();
    EXPECT_EQ(gClienteCupom.ID, 7);
    EXPECT_EQ(gClienteCupom.Cliente, QStringLiteral("ANTERIOR"));
}

// The coupon of an order names the default customer's record with the order's
// customer's delivery data; a customer no longer on file leaves nothing of the coupon
// before it.
TEST_F(PreVendaTest, TheOrdersCustomerBecomesTheCouponsCustomer)
{
    // `achou` is the result expected from PreencheClienteCupomPedido; `esperado` lists the
    // customer's fields in the order `lido` reads them below.
    struct Caso {
        const char* nome;
        int cliente;
        bool achou;
        QStringList esperado;
    };
    // The two last values, plate and odometer, are empty in both cases: unlike the default
    // customer's fill, this one does not carry them over from the coupon before.
    const Caso casos[] = {
        { "on_file", kContatoCliente, true,
            { QStringLiteral("C-NOME"), QStringLiteral("C-ENT-RUA"), QStringLiteral("C-ENT-N"),
                QStringLiteral("C-ENT-COMPL"), QStringLiteral("C-ENT-BAIRRO"),
                QStringLiteral("C-ENT-CIDADE"), QStringLiteral("CE"), QStringLiteral("C-ENT-CEP"),
                QStringLiteral("C-CPF"), QStringLiteral("C-RG"), QString(), QString() } },
        { "no_longer_on_file", kContatoAusente, false,
            { QString(), QString(), QString(), QString(), QString(), QString(), QString(),
                QString(), QString(), QString(), QString(), QString() } },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Abre(GravaPedido(kClassVenda, c.cliente));
        // Leftovers of an earlier coupon, planted anew for each case. With customer 99 missing,
        // every text must come out empty, so the old name and CPF cannot reach another order's
        // coupon.
        gClienteCupom = TClienteCupom();
        gClienteCupom.ID = 7;
        gClienteCupom.Cliente = QStringLiteral("CUPOM ANTERIOR");
        gClienteCupom.CPF = QStringLiteral("98765432100");
        gClienteCupom.Placa = QStringLiteral("ABC1234");
        gClienteCupom.Odometro = QStringLiteral("12000");
        EXPECT_EQ(DmTrevolo->PreencheClienteCupomPedido(), c.achou);
        // The id becomes the default customer's in both cases, even when the call returns false.
        EXPECT_EQ(gClienteCupom.ID, kClientePadrao);
        const QStringList lido { gClienteCupom.Cliente, gClienteCupom.Endereco,
            gClienteCupom.Numero, gClienteCupom.Complemento, gClienteCupom.Bairro,
            gClienteCupom.Cidade, gClienteCupom.UF, gClienteCupom.Cep, gClienteCupom.CPF,
            gClienteCupom.Identidade, gClienteCupom.Placa, gClienteCupom.Odometro };
        EXPECT_EQ(lido, c.esperado);
    }
}

// Which orders each list of open pre-sales and DAVs holds.
TEST_F(PreVendaTest, OpenPreSalesAndDAVsAreTheConfirmedOnesWithoutACoupon)
{
    struct Linha {
        int id;
        const char* confirmada;
        const char* cancelado;
        const char* abastecimento;
        int coo;
        const char* numpv; // nullptr: null
        const char* numdav;
    };
    // Rows 1 to 5 are open and differ in which numbers they carry; rows 6 to 9 each break one
    // condition, by coupon, cancellation, confirmation or fuel sale, and must appear in no list.
    const Linha linhas[] = {
        { 1, "S", "N", "N", 0, "0000000001", nullptr }, // open pre-sale
        { 2, "S", "N", "N", 0, nullptr, "0000000001" }, // open DAV
        { 3, "S", "N", "N", 0, "0000000002", "0000000002" }, // both numbers
        { 4, "S", "N", "N", 0, "", "" }, // confirmed, no number
        { 5, "S", "N", "N", 0, nullptr, nullptr }, // confirmed, numbers null
        { 6, "S", "N", "N", 15, "0000000003", nullptr }, // has its coupon
        { 7, "S", "S", "N", 0, "0000000004", nullptr }, // cancelled
        { 8, "N", "N", "N", 0, "0000000005", "0000000005" }, // not confirmed
        { 9, "S", "N", "S", 0, "0000000006", nullptr }, // a fuel sale
    };
    // Keeps an empty number ('') apart from a missing one (null); rows 4 and 5 check that both
    // count as having no number.
    const auto texto = [](const char* v) {
        return v ? QStringLiteral("'%1'").arg(QLatin1String(v)) : QStringLiteral("null");
    };
    // The id also forms the day and the total: row 1 is dated 2026-03-11 and worth 1.5. It is
    // pasted in as a digit, so ids must stay between 1 and 9 for the dates to be valid.
    for (const Linha& l : linhas)
        Sql(QStringLiteral("insert into pedido (id, idcliente, id_vendedor, id_classificacao, "
                           "idempresa, data_pedido, cliente, valor_total, confirmada, "
                           "cancelado, abastecimento, coo, numpv, numdav) values (%1, 5, 2, 10, "
                           "1, '2026-03-1%1 08:00', 'CLIENTE %1', %1.5, '%2', '%3', '%4', %5, "
                           "%6, %7)")
                .arg(l.id)
                .arg(QLatin1String(l.confirmada), QLatin1String(l.cancelado),
                    QLatin1String(l.abastecimento))
                .arg(l.coo)
                .arg(texto(l.numpv), texto(l.numdav)));

    struct Caso {
        const char* nome;
        int tipo;
        QList<int> ids;
    };
    // Row 3 has both numbers and so belongs to the DAV list and the pre-sale list alike. Kind 3
    // puts no condition on the numbers, which lets in rows 4 and 5.
    const Caso casos[] = {
        { "either_number", 0, { 1, 2, 3 } },
        { "dav_number", 1, { 2, 3 } },
        { "presale_number", 2, { 1, 3 } },
        { "no_number_asked", 3, { 1, 2, 3, 4, 5 } },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_TRUE(DmTrevolo->Dados_DavPrevendaAbertos(c.tipo));
        TClientDataSet* cds = DmTrevolo->CdsDavPV.get();
        QList<int> ids;
        for (cds->First(); !cds->Eof(); cds->Next())
            ids << cds->FieldByName(QStringLiteral("ID"))->AsInteger();
        // Sorted because the test is about which orders are listed, not in what order.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.ids);
    }

    // The columns the list shows, of the open pre-sale.
    ASSERT_TRUE(DmTrevolo->Dados_DavPrevendaAbertos(2));
    TClientDataSet* cds = DmTrevolo->CdsDavPV.get();
    // Moves the cursor to order 1, since the fields below are read from the current record.
    ASSERT_TRUE(cds->Locate(QStringLiteral("ID"), 1));
    // A TDateTime counts days, with the time as a fraction of one, so the date and 08:00 (a third
    // of a day) are simply added.
    EXPECT_EQ(cds->FieldByName(QStringLiteral("DATA_PEDIDO"))->AsDateTime().Value(),
        EncodeDate(2026, 3, 11).Value() + EncodeTime(8, 0, 0, 0).Value());
    EXPECT_EQ(cds->FieldByName(QStringLiteral("IDCLIENTE"))->AsInteger(), 5);
    EXPECT_EQ(cds->FieldByName(QStringLiteral("CLIENTE"))->AsString(), QStringLiteral("CLIENTE 1"));
    EXPECT_EQ(cds->FieldByName(QStringLiteral("VALOR_TOTAL"))->AsFloat(), 1.5);
    EXPECT_EQ(cds->FieldByName(QStringLiteral("NUMPV"))->AsString(), QStringLiteral("0000000001"));
    EXPECT_TRUE(cds->FieldByName(QStringLiteral("NUMDAV"))->IsNull());
}

TEST_F(PreVendaTest, NoOpenPreSaleGivesFalse)
{
    GravaPedido();
    // False means an empty list, not a failed query: the dataset is left open with no records.
    EXPECT_FALSE(DmTrevolo->Dados_DavPrevendaAbertos(2));
    EXPECT_TRUE(DmTrevolo->CdsDavPV->Active());
    EXPECT_TRUE(DmTrevolo->CdsDavPV->IsEmpty());
}

// `iniciais` is handed to TextoFechamentoCupom as the opening lines, and `esperado` must repeat
// them ahead of the state's own.
struct CasoFechamento {
    const char* nome;
    const char* uf;
    double total;
    double cargaTrib;
    QStringList iniciais;
    QStringList esperado; // before the approximate-tax line
};

class FechamentoCupomTest : public PreVendaTest,
                            public ::testing::WithParamInterface<CasoFechamento> { };

// Order of 1,234.56 delivered on 05/03/2026 to CPF 123.456.789-09; the company's CNPJ is
// 12.345.678/0001-95.
TEST_P(FechamentoCupomTest, StateLinesThenTheApproximateTaxLine)
{
    const CasoFechamento& c = GetParam();
    // The state has to be in the table before Dados_Empresa reads the company again; otherwise the
    // text would be built for the state loaded earlier.
    Sql(QStringLiteral("update empresa set uf = '%1' where id = 1").arg(QLatin1String(c.uf)));
    ASSERT_TRUE(DmTrevolo->Dados_Empresa(1));
    Abre(GravaPedido());
    // The values are set on the record in memory and dropped by the Cancel at the end, so the
    // saved order does not change.
    DmTrevolo->CdsPedidos->Edit();
    Pedido("VALOR_TOTAL")->SetAsFloat(c.total);
    Pedido("VALOR_CARGA_TRIB")->SetAsFloat(c.cargaTrib);
    // Chosen to show the number format: 1234.5 prints as 1.234,500, with a point for thousands and
    // three decimals, and a zero municipal share is still printed as 0,000.
    Pedido("VAL_CARGA_FED")->SetAsFloat(1234.5);
    Pedido("VAL_CARGA_EST")->SetAsFloat(2.25);
    Pedido("VAL_CARGA_MUN")->SetAsFloat(0);
    Pedido("DATA_ENTREGA")->SetAsDateTime(EncodeDate(2026, 3, 5));
    Pedido("CNPJCPF")->SetAsString(QStringLiteral("123.456.789-09"));

    // Each line, the last included, ends in CR LF. For a state without a programme the tax line is
    // the whole text.
    QString esperado;
    for (const QString& linha : c.esperado
            + QStringList { QStringLiteral(
                "Val Aprox trib. Fed. R$1.234,500 Est. R$2,250 Mun. R$0,000 Fonte IBPT") })
        esperado += linha + QStringLiteral("\r\n");
    EXPECT_EQ(DmTrevolo->TextoFechamentoCupom(c.iniciais), esperado);
    DmTrevolo->CdsPedidos->Cancel();
}

// The MG line joins the CNPJ's first eight digits, the date 05032026 and 1234, the total with its
// cents cut off, not rounded to 1235. PB uses the full CNPJ and the total in cents, 123456. DF
// prints the tax as a percentage of the total: 222.2208 / 1234.56 gives 18,00, and a zero total
// gives 0,00 instead of a division by zero.
INSTANTIATE_TEST_SUITE_P(Estados, FechamentoCupomTest,
    ::testing::Values(CasoFechamento { "MG", "MG", 1234.56, 0, {},
                          { QStringLiteral("MINAS LEGAL: 12345678050320261234") } },
        CasoFechamento { "DF", "DF", 1234.56, 222.2208, {},
            { QStringLiteral("ESTABELECIMENTO INCLUIDO NO PROGRAMA DE"),
                QStringLiteral("CONCESSAO DE CREDITOS - LEI Nº 4.159/08"),
                QStringLiteral("NOTA LEGAL: ICMS: 18,00") } },
        CasoFechamento { "DF_total_zero", "DF", 0, 5, {},
            { QStringLiteral("ESTABELECIMENTO INCLUIDO NO PROGRAMA DE"),
                QStringLiteral("CONCESSAO DE CREDITOS - LEI Nº 4.159/08"),
                QStringLiteral("NOTA LEGAL: ICMS: 0,00") } },
        CasoFechamento { "PB", "PB", 1234.56, 0, {},
            { QStringLiteral("PARAIBA LEGAL - RECEITA CIDADÃ"),
                QStringLiteral("TORPEDO PREMIADO: 12345678000195 05032026 123456 12345678909") } },
        CasoFechamento { "other_state", "SP", 1234.56, 0, {}, {} },
        CasoFechamento { "presale_line_first", "MG", 1234.56, 0, { QStringLiteral("PV0000000012") },
            { QStringLiteral("PV0000000012"),
                QStringLiteral("MINAS LEGAL: 12345678050320261234") } }),
    [](const ::testing::TestParamInfo<CasoFechamento>& info) {
        // GoogleTest accepts only letters, digits and underscores here, and each name must be
        // unique in the suite, so a new case's `nome` has to keep to that.
        return std::string(info.param.nome);
    });

} // namespace
