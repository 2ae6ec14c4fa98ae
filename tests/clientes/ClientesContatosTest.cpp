// The contacts side of the contacts module: the module's state after creation, the
// delivery-address defaults, the address cache saved inside the contact's save, the
// contact, city and employee openers.
#include "ClientesFixture.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>
#include <map>

namespace {

using ContatosTest = ClientesTest;

// Looks at the module straight after construction, before any opener has run. The customer list is
// the exception among the datasets checked here: it is open from the start but holds no rows.
TEST_F(ContatosTest, CreationLeavesTheDatasetsClosedAndTheCustomerListEmpty)
{
    for (TClientDataSet* cds :
        { Dm().CdsContatos.get(), Dm().CdsContatoAux.get(), Dm().CdsContatosADC.get(),
            Dm().CdsCliForAux.get(), Dm().CdsEndereco.get(), Dm().CdsUF.get(),
            Dm().CdsCodCidade.get(), Dm().CdsTipoEnd.get(), Dm().CdsFuncionarios.get(),
            Dm().CdsFuncionariosAux.get(), Dm().CdsUsuarios.get(), Dm().CdsUsuariosPerfil.get(),
            Dm().CdsUsuariosItens.get(), Dm().CdsUsuariosPermissoes.get() }) {
        SCOPED_TRACE(cds->objectName().toStdString());
        EXPECT_FALSE(cds->Active());
    }
    // Asserted rather than expected, because the checks that follow only make sense on an open
    // dataset.
    ASSERT_TRUE(Dm().CdsClienteAux->Active());
    EXPECT_TRUE(Dm().CdsClienteAux->IsEmpty());
    // Eighteen characters hold a punctuated CNPJ such as 12.345.678/0001-90.
    EXPECT_EQ(Dm().CdsClienteAux->FieldByName(QStringLiteral("CNPJCPF"))->Size(), 18);

    // These fields are reached while their datasets are still closed, so they must exist, with
    // their formats set, from construction on.
    for (TField* f : { Dm().CdsContatos->FieldByName(QStringLiteral("DATA_CAD")),
             Dm().CdsContatos->FieldByName(QStringLiteral("DATA_NASC")),
             Dm().CdsFuncionarios->FieldByName(QStringLiteral("DATA_ADMISSAO")),
             Dm().CdsFuncionarios->FieldByName(QStringLiteral("DATA_DEMISSAO")) }) {
        SCOPED_TRACE(f->FieldName().toStdString());
        EXPECT_EQ(f->DisplayFormat(), QStringLiteral("dd/mm/yyyy"));
        EXPECT_EQ(f->EditMask(), QStringLiteral("!99/99/0000;1; "));
    }
}

// --- delivery address --------------------------------------------------------------

struct EntregaRow {
    // Becomes the suffix of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* name;
    std::map<QString, QString> preenchidos; // delivery fields typed by the user
};

// Delivery field and the main-address field it defaults to.
const std::pair<const char*, const char*> kEntrega[] = {
    { "END_ENTREGA", "ENDERECO" },
    { "NUM_END_ENTREGA", "NUM_END" },
    { "COMPL_ENT", "COMPLEMENTO" },
    { "BAIRRO_END_ENTREGA", "BAIRRO_END" },
    { "CID_END_ENTREGA", "CIDADE_END" },
    { "UF_END_ENT", "UF_END" },
    { "CEP_END_ENTREGA", "CEP_END" },
};

// Needs a key for each main-address field named in kEntrega, since the test looks them up with
// at(), which throws on a missing key.
const std::map<QString, QString> kPrincipal = {
    { QStringLiteral("ENDERECO"), QStringLiteral("RUA DAS FLORES") },
    { QStringLiteral("NUM_END"), QStringLiteral("120") },
    { QStringLiteral("COMPLEMENTO"), QStringLiteral("SALA 2") },
    { QStringLiteral("BAIRRO_END"), QStringLiteral("CENTRO") },
    { QStringLiteral("CIDADE_END"), QStringLiteral("CAMPINAS") },
    { QStringLiteral("UF_END"), QStringLiteral("SP") },
    { QStringLiteral("CEP_END"), QStringLiteral("13010-000") },
};

// Joins the database fixture to the table rows, so each row runs against its own set-up.
class EntregaTest : public ContatosTest, public ::testing::WithParamInterface<EntregaRow> { };

// Saves a contact with a full main address and whatever delivery fields the row supplies, then
// reads each delivery column back from the database, not from the dataset.
TEST_P(EntregaTest, EmptyDeliveryFieldsTakeTheMainAddress)
{
    // Pins the date so that the registration date checked at the end is known in advance.
    FakeClock relogio(QDate(2024, 3, 15), QTime(10, 30));
    ScriptedDialogs dialogos;
    // Opens the dataset so that Append has something to work on; the id 0 is not that of the new
    // contact.
    Dm().Dados_Contato(0);
    Dm().CdsContatos->Append();
    // The id is already filled in by Append, before any post, and is kept to find the saved row.
    const int id = Dm().CdsContatos->FieldByName(QStringLiteral("ID"))->AsInteger();
    Dm().CdsContatos->FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("CLIENTE"));
    for (const auto& [campo, valor] : kPrincipal)
        Dm().CdsContatos->FieldByName(campo)->SetAsString(valor);
    // Does nothing for the row with no typed fields, which leaves all seven delivery fields to
    // their defaults.
    for (const auto& [campo, valor] : GetParam().preenchidos)
        Dm().CdsContatos->FieldByName(campo)->SetAsString(valor);
    ASSERT_TRUE(GravaDados(Dm().CdsContatos.get()));

    const QString onde = QStringLiteral(" from contato where id = %1").arg(id);
    for (const auto& [entrega, principal] : kEntrega) {
        SCOPED_TRACE(entrega);
        const auto digitado = GetParam().preenchidos.find(QLatin1String(entrega));
        // A typed value wins, otherwise the main one is expected. With only street and state
        // typed, END_ENTREGA must be AV BRASIL while BAIRRO_END_ENTREGA falls back to CENTRO.
        const QString esperado = digitado != GetParam().preenchidos.end()
            ? digitado->second
            : kPrincipal.at(QLatin1String(principal));
        EXPECT_EQ(
            Le(QStringLiteral("select ") + QLatin1String(entrega) + onde).toString(), esperado);
    }
    // The defaults of a new contact.
    EXPECT_EQ(Le(QStringLiteral("select sincronizado") + onde).toString(), QStringLiteral("N"));
    // None of these columns was set by the test, so their values come from the save itself.
    EXPECT_EQ(Le(QStringLiteral("select ativo") + onde).toString(), QStringLiteral("T"));
    EXPECT_EQ(Le(QStringLiteral("select tipo_contato") + onde).toString(), QStringLiteral("A"));
    // The cast drops any time of day, leaving the fake clock's date.
    EXPECT_EQ(
        Le(QStringLiteral("select cast(data_cad as date)") + onde).toDate(), QDate(2024, 3, 15));
}

// The last row mixes typed and empty fields, to show that each field is defaulted on its own and
// not the address as a block.
INSTANTIATE_TEST_SUITE_P(Contatos, EntregaTest,
    ::testing::Values(EntregaRow { "only_main_address", {} },
        EntregaRow { "all_delivery_fields_typed",
            {
                { QStringLiteral("END_ENTREGA"), QStringLiteral("AV BRASIL") },
                { QStringLiteral("NUM_END_ENTREGA"), QStringLiteral("9") },
                { QStringLiteral("COMPL_ENT"), QStringLiteral("FUNDOS") },
                { QStringLiteral("BAIRRO_END_ENTREGA"), QStringLiteral("JARDIM") },
                { QStringLiteral("CID_END_ENTREGA"), QStringLiteral("VALINHOS") },
                { QStringLiteral("UF_END_ENT"), QStringLiteral("MG") },
                { QStringLiteral("CEP_END_ENTREGA"), QStringLiteral("13270-000") },
            } },
        EntregaRow { "street_and_state_typed",
            {
                { QStringLiteral("END_ENTREGA"), QStringLiteral("AV BRASIL") },
                { QStringLiteral("UF_END_ENT"), QStringLiteral("MG") },
            } }),
    [](const auto& info) { return std::string(info.param.name); });

// --- address cache inside the contact's save --------------------------------------

class EnderecoTest : public ContatosTest {
protected:
    // A new contact at this address, saved as the contact window does.
    bool NovoContato(const QString& cep, const QString& rua)
    {
        // Reopening with id 0 replaces whatever contact was loaded, so each call starts from a
        // fresh insert.
        Dm().Dados_Contato(0);
        Dm().CdsContatos->Append();
        // The street doubles as the name, which these tests do not compare.
        Dm().CdsContatos->FieldByName(QStringLiteral("NOME"))->SetAsString(rua);
        Dm().CdsContatos->FieldByName(QStringLiteral("CEP_END"))->SetAsString(cep);
        Dm().CdsContatos->FieldByName(QStringLiteral("ENDERECO"))->SetAsString(rua);
        Dm().CdsContatos->FieldByName(QStringLiteral("BAIRRO_END"))
            ->SetAsString(QStringLiteral("CENTRO"));
        Dm().CdsContatos->FieldByName(QStringLiteral("CIDADE_END"))
            ->SetAsString(QStringLiteral("CAMPINAS"));
        Dm().CdsContatos->FieldByName(QStringLiteral("UF_END"))->SetAsString(QStringLiteral("SP"));
        // Hands back the outcome of the save. After a false result the dataset keeps the refused
        // contact, and the tests inspect it there.
        return GravaDados(Dm().CdsContatos.get());
    }
};

// An address is identified in the cache by postal code together with street: repeating the pair
// adds no row, changing either part does.
TEST_F(EnderecoTest, AKnownPostalCodeAndStreetAddNothing)
{
    ScriptedDialogs dialogos;
    ASSERT_TRUE(NovoContato(QStringLiteral("13010-000"), QStringLiteral("RUA A")));
    // The first save also writes the cache row, copied from the contact's own address fields.
    EXPECT_EQ(Linhas(QStringLiteral("select endereco, bairro, cidade, uf, cep from endereco")),
        QStringList { QStringLiteral("RUA A|CENTRO|CAMPINAS|SP|13010-000") });

    // A second contact at the same address is saved normally, but the cache stays at one row.
    ASSERT_TRUE(NovoContato(QStringLiteral("13010-000"), QStringLiteral("RUA A")));
    EXPECT_EQ(Conta(QStringLiteral("from endereco")), 1);

    // Editing a contact whose address is cached adds nothing either.
    Dm().CdsContatos->Edit();
    // Still the contact saved last; its address is untouched, only the name changes.
    Dm().CdsContatos->FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("OUTRO"));
    ASSERT_TRUE(GravaDados(Dm().CdsContatos.get()));
    EXPECT_EQ(Conta(QStringLiteral("from endereco")), 1);

    // Same postal code, another street: a second entry.
    ASSERT_TRUE(NovoContato(QStringLiteral("13010-000"), QStringLiteral("RUA B")));
    EXPECT_EQ(Conta(QStringLiteral("from endereco where cep = '13010-000'")), 2);
    // Two contacts at RUA A and one at RUA B; the edit in between created none.
    EXPECT_EQ(Conta(QStringLiteral("from contato")), 3);
    // Whatever the outcome, a save must not leave its transaction open.
    EXPECT_FALSE(Connection()->InTransaction());
}

// The address and the contact share one transaction, so when the contact is refused the address
// written just before it must be undone as well.
TEST_F(EnderecoTest, ARefusedContactTakesItsAddressBackOut)
{
    // Keeps the texts of the messages shown, so the test can check that the failure is reported
    // exactly once.
    DialogosGravados dialogos;
    ASSERT_TRUE(NovoContato(QStringLiteral("01000-000"), QStringLiteral("RUA A")));
    const int existente = Dm().CdsContatos->FieldByName(QStringLiteral("ID"))->AsInteger();

    // A contact whose id is taken: the database refuses it when the change log is
    // applied, after the address has been saved inside the same transaction.
    Dm().Dados_Contato(0);
    Dm().CdsContatos->Append();
    // Overwrites the id given by Append with one already in the table, which makes the insert fail
    // on the database side.
    Dm().CdsContatos->FieldByName(QStringLiteral("ID"))->SetAsInteger(existente);
    Dm().CdsContatos->FieldByName(QStringLiteral("CEP_END"))
        ->SetAsString(QStringLiteral("02000-000"));
    Dm().CdsContatos->FieldByName(QStringLiteral("ENDERECO"))->SetAsString(QStringLiteral("RUA Z"));
    EXPECT_FALSE(GravaDados(Dm().CdsContatos.get()));

    EXPECT_EQ(dialogos.textos.size(), 1);
    // The address was inserted and then rolled back, so no trace of this postal code may remain.
    EXPECT_EQ(Conta(QStringLiteral("from endereco where cep = '02000-000'")), 0);
    EXPECT_EQ(Conta(QStringLiteral("from contato")), 1);
    // The refused insert stays in the change log, so the user's data is not lost with the
    // rollback.
    EXPECT_EQ(Dm().CdsContatos->ChangeCount(), 1);
    EXPECT_FALSE(Connection()->InTransaction());
}

// The opposite failure: here the address is refused, and the contact must not even be posted to
// its dataset.
TEST_F(EnderecoTest, ARefusedAddressStopsTheContactPost)
{
    DialogosGravados dialogos;
    ASSERT_TRUE(NovoContato(QStringLiteral("01000-000"), QStringLiteral("RUA A")));
    // The next address id is one the cache already has.
    const int enderecoID = Le(QStringLiteral("select max(id) from endereco")).toInt();
    // Drawing an id advances the generator by one first. If the highest cached id is 1, the
    // generator is set to 0 and the next address gets 1 again, which collides.
    Executa(QStringLiteral("set generator endereco_id to %1").arg(enderecoID - 1));

    EXPECT_FALSE(NovoContato(QStringLiteral("03000-000"), QStringLiteral("RUA C")));
    EXPECT_EQ(dialogos.textos.size(), 1);
    // Still inserting, unlike the refused contact in the test above, which had been posted and was
    // waiting in the change log.
    EXPECT_EQ(Dm().CdsContatos->State(), dsInsert);
    EXPECT_EQ(Conta(QStringLiteral("from contato")), 1);
    EXPECT_EQ(Conta(QStringLiteral("from endereco")), 1);
    EXPECT_FALSE(Connection()->InTransaction());
}

// Posting directly, without GravaDados, sends the address to the database at once while the
// contact itself stays in the dataset's change log.
TEST_F(EnderecoTest, AContactPostedOutsideASaveCachesItsAddressAtOnce)
{
    ScriptedDialogs dialogos;
    Dm().Dados_Contato(0);
    Dm().CdsContatos->Append();
    Dm().CdsContatos->FieldByName(QStringLiteral("CEP_END"))
        ->SetAsString(QStringLiteral("04000-000"));
    Dm().CdsContatos->FieldByName(QStringLiteral("ENDERECO"))->SetAsString(QStringLiteral("RUA D"));
    Dm().CdsContatos->Post();
    EXPECT_EQ(Conta(QStringLiteral("from endereco where cep = '04000-000'")), 1);
    // The contact is not in the table yet; it only counts as one pending change.
    EXPECT_EQ(Conta(QStringLiteral("from contato")), 0);
    EXPECT_EQ(Dm().CdsContatos->ChangeCount(), 1);
    EXPECT_FALSE(Connection()->InTransaction());
}

// The opener returns whether it found rows. The three rows share postal codes and streets
// crosswise, so each condition is tested apart from the other.
TEST_F(EnderecoTest, OpensByPostalCodeAndByPostalCodeAndStreet)
{
    Executa(QStringLiteral("insert into endereco (id, endereco, cep) values (1, 'RUA A', '1')"));
    Executa(QStringLiteral("insert into endereco (id, endereco, cep) values (2, 'RUA B', '1')"));
    Executa(QStringLiteral("insert into endereco (id, endereco, cep) values (3, 'RUA A', '2')"));
    EXPECT_TRUE(Dm().Dados_Endereco(QStringLiteral("1")));
    EXPECT_EQ(Dm().CdsEndereco->RecordCount(), 2);
    EXPECT_TRUE(Dm().Dados_Endereco(QStringLiteral("1"), QStringLiteral("RUA B")));
    // Asserted because the id below is read from the current record.
    ASSERT_EQ(Dm().CdsEndereco->RecordCount(), 1);
    EXPECT_EQ(Dm().CdsEndereco->FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
    // Postal code 2 exists, but only with RUA A, so both conditions have to match the same row.
    EXPECT_FALSE(Dm().Dados_Endereco(QStringLiteral("2"), QStringLiteral("RUA B")));
}

// --- contact openers -------------------------------------------------------------------

class OpenersTest : public ContatosTest {
protected:
    // One contact of each kind. Contacts 1 and 2 have documents that differ only by a quote, O'X
    // against OX, so a lookup that dropped the quote would return the wrong one.
    void SetUp() override
    {
        ContatosTest::SetUp();
        Executa(QStringLiteral("insert into contato (id, nome, tipo_contato, cnpj_cpf) "
                               "values (1, 'FORNECEDOR', 'F', 'O''X')"));
        Executa(QStringLiteral("insert into contato (id, nome, tipo_contato, cnpj_cpf) "
                               "values (2, 'AMBOS', 'A', 'OX')"));
        Executa(QStringLiteral("insert into contato (id, nome, tipo_contato, cnpj_cpf) "
                               "values (3, 'CLIENTE', 'C', '12.345.678/0001-90')"));
    }

    // Collects the ids of an open dataset, leaving its cursor at the end. They are sorted because
    // the tests compare which rows came back, not their order.
    static QList<int> Ids(TClientDataSet* cds)
    {
        QList<int> ids;
        for (cds->First(); !cds->Eof(); cds->Next())
            ids << cds->FieldByName(QStringLiteral("ID"))->AsInteger();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

struct AberturaRow {
    const char* name;
    std::function<bool(TDmClientes&)> abre;
    // Picks the dataset that abre fills, since the openers do not all load the same one.
    std::function<TClientDataSet*(TDmClientes&)> dataset;
    // In ascending order, to match what Ids returns. An empty list also means that abre must
    // return false.
    QList<int> ids;
};

class AberturaTest : public OpenersTest, public ::testing::WithParamInterface<AberturaRow> { };

// Checks the opener's result and its rows together: true exactly when at least one row is
// expected.
TEST_P(AberturaTest, ReturnsTheRightRows)
{
    const AberturaRow& row = GetParam();
    // Must run before the rows are read, because this call is what opens the dataset.
    EXPECT_EQ(row.abre(Dm()), !row.ids.isEmpty());
    EXPECT_EQ(Ids(row.dataset(Dm())), row.ids);
}

// Lets the table rows name the dataset briefly; CliFor below does the same for the customer and
// supplier list.
TClientDataSet* Contatos(TDmClientes& dm)
{
    return dm.CdsContatos.get();
}
TClientDataSet* CliFor(TDmClientes& dm)
{
    return dm.CdsCliForAux.get();
}

// Asking for a kind also returns contacts of kind A: F gives 1 and 2, C gives 2 and 3. A kind that
// no contact has, such as a lone quote or FF, therefore still returns contact 2. An empty kind
// puts no limit on the rows.
INSTANTIATE_TEST_SUITE_P(Contatos, AberturaTest,
    ::testing::Values(AberturaRow { "by_id", [](TDmClientes& dm) { return dm.Dados_Contato(3); },
                          Contatos, { 3 } },
        AberturaRow { "no_id", [](TDmClientes& dm) { return dm.Dados_Contato(99); }, Contatos, {} },
        AberturaRow { "every_kind", [](TDmClientes& dm) { return dm.Dados_Contato(QString()); },
            Contatos, { 1, 2, 3 } },
        AberturaRow { "suppliers_and_any_kind",
            [](TDmClientes& dm) { return dm.Dados_Contato(QStringLiteral("F")); }, Contatos,
            { 1, 2 } },
        AberturaRow { "quote_as_kind_is_a_value",
            [](TDmClientes& dm) { return dm.Dados_Contato(QStringLiteral("'")); }, Contatos,
            { 2 } },
        AberturaRow { "cnpj_with_quote",
            [](TDmClientes& dm) { return dm.Dados_ContatoCNPJ(QStringLiteral("O'X")); }, Contatos,
            { 1 } },
        AberturaRow { "cnpj_injection_attempt",
            [](TDmClientes& dm) { return dm.Dados_ContatoCNPJ(QStringLiteral("x' or '1'='1")); },
            Contatos, {} },
        AberturaRow { "kind_longer_than_the_column",
            [](TDmClientes& dm) { return dm.Dados_Contato(QStringLiteral("FF")); }, Contatos,
            { 2 } },
        AberturaRow { "cnpj_longer_than_the_column",
            [](TDmClientes& dm) {
                // Starts with contact 3's full document, so finding nothing shows that the text is
                // not cut to the column's length before it is compared.
                return dm.Dados_ContatoCNPJ(QStringLiteral("12.345.678/0001-90 e mais texto"));
            },
            Contatos, {} },
        AberturaRow { "clifor_customers",
            [](TDmClientes& dm) { return dm.Dados_CliFor(QStringLiteral("C")); }, CliFor,
            { 2, 3 } },
        AberturaRow { "contato_aux_lists_all",
            [](TDmClientes& dm) { return dm.Dados_ContatoAux(); },
            [](TDmClientes& dm) { return dm.CdsContatoAux.get(); }, { 1, 2, 3 } }),
    [](const auto& info) { return std::string(info.param.name); });

// Follows an extra contact person from append to reload, and checks that it is listed under its
// own contact only.
TEST_F(OpenersTest, ExtraContactPersonsBelongToTheCurrentContact)
{
    ScriptedDialogs dialogos;
    ASSERT_TRUE(Dm().Dados_Contato(2));
    // No persons yet, hence false, but the dataset is open all the same and can be appended to.
    EXPECT_FALSE(Dm().Dados_ContatoADC(2));
    Dm().CdsContatosADC->Append();
    // The link to contact 2 is filled in by Append, without the test setting it.
    EXPECT_EQ(Dm().CdsContatosADC->FieldByName(QStringLiteral("ID_CONTATO"))->AsInteger(), 2);
    Dm().CdsContatosADC->FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("ANA"));
    ASSERT_TRUE(GravaDados(Dm().CdsContatosADC.get()));
    EXPECT_TRUE(Dm().Dados_ContatoADC(2));
    EXPECT_FALSE(Dm().Dados_ContatoADC(1));
}

// --- states and municipalities ---------------------------------------------------------

struct CidadeRow {
    const char* name;
    // A state abbreviation or a seven-digit municipal code, depending on validar.
    const char* nome;
    // False searches by state abbreviation, true by municipal code.
    bool validar;
    QStringList esperado; // COD_UF|COD_MUNICIPIO, ordered
};

// Runs each lookup below against the same four municipalities.
class CodCidadeTest : public ContatosTest, public ::testing::WithParamInterface<CidadeRow> { };

TEST_P(CodCidadeTest, LooksUpByStateOrByMunicipalCode)
{
    // Code 04557 is entered under two states on purpose, to show whether the state part of a code
    // takes part in the search.
    for (const char* linha : { "'35', '50308', 'SAO PAULO', 'SAO PAULO', 'SP'",
             "'35', '09009', 'SAO PAULO', 'CAMPINAS', 'SP'",
             "'33', '04557', 'RIO DE JANEIRO', 'RIO DE JANEIRO', 'RJ'",
             "'31', '04557', 'MINAS GERAIS', 'OUTRA', 'MG'" })
        Executa(QStringLiteral("insert into cod_mun_ibge (cod_uf, cod_municipio, uf, municipio, "
                               "uf_sigla) values (%1)")
                    .arg(QLatin1String(linha)));
    const CidadeRow& row = GetParam();
    EXPECT_EQ(Dm().Dados_CodCidade(QLatin1String(row.nome), row.validar), !row.esperado.isEmpty());
    QStringList obtido;
    TClientDataSet* cds = Dm().CdsCodCidade.get();
    for (cds->First(); !cds->Eof(); cds->Next())
        obtido << cds->FieldByName(QStringLiteral("COD_UF"))->AsString() + u'|'
                + cds->FieldByName(QStringLiteral("COD_MUNICIPIO"))->AsString();
    // Sorted as text to match the order in which the expected lists are written.
    obtido.sort();
    EXPECT_EQ(obtido, row.esperado);
}

// With validar set, only the last five digits count: 3550308 finds 50308, and 9904557 finds 04557
// in both 31 and 33 although no row has state 99. The last two rows swap the kinds of input and
// must find nothing.
INSTANTIATE_TEST_SUITE_P(Contatos, CodCidadeTest,
    ::testing::Values(CidadeRow { "state", "SP", false,
                          { QStringLiteral("35|09009"), QStringLiteral("35|50308") } },
        CidadeRow { "municipality_code", "3550308", true, { QStringLiteral("35|50308") } },
        CidadeRow { "state_part_not_compared", "9904557", true,
            { QStringLiteral("31|04557"), QStringLiteral("33|04557") } },
        CidadeRow { "code_taken_as_state", "35", false, {} },
        CidadeRow { "state_taken_as_code", "SP", true, {} }),
    [](const auto& info) { return std::string(info.param.name); });

// --- employees -------------------------------------------------------------------------

TEST_F(ContatosTest, EmployeesGetTheirDefaultsAndOpenInEitherDataset)
{
    // First a new employee gets defaults, then the two employee datasets are opened side by side.
    ScriptedDialogs dialogos;
    Dm().Dados_Funcionario(0);
    Dm().CdsFuncionarios->Append();
    const int id = Dm().CdsFuncionarios->FieldByName(QStringLiteral("ID"))->AsInteger();
    Dm().CdsFuncionarios->FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("JOAO"));
    ASSERT_TRUE(GravaDados(Dm().CdsFuncionarios.get()));
    // Only the name was typed; these four values were supplied by the module.
    EXPECT_EQ(Linhas(QStringLiteral("select ativo, comissao, tipo_com, sincronizado "
                                    "from funcionario where id = %1")
                         .arg(id)),
        QStringList { QStringLiteral("T|N|0|N") });

    // Inserted past the dataset, with an id well away from the generated one so that the two
    // cannot collide.
    Executa(QStringLiteral("insert into funcionario (id, nome, ativo) values (%1, 'MARIA', 'T')")
                .arg(id + 100));
    // Without an id the opener loads all employees, here JOAO and MARIA.
    EXPECT_TRUE(Dm().Dados_Funcionario());
    EXPECT_EQ(Dm().CdsFuncionarios->RecordCount(), 2);
    EXPECT_TRUE(Dm().Dados_FuncionarioAux(id + 100));
    EXPECT_EQ(Dm().CdsFuncionariosAux->FieldByName(QStringLiteral("NOME"))->AsString(),
        QStringLiteral("MARIA"));
    // The first dataset keeps what it had.
    EXPECT_EQ(Dm().CdsFuncionarios->RecordCount(), 2);
    // Opening by id replaces the earlier list of two with the single match.
    EXPECT_TRUE(Dm().Dados_Funcionario(id));
    EXPECT_EQ(Dm().CdsFuncionarios->RecordCount(), 1);
    // An id that neither employee has, so the auxiliary opener reports nothing found.
    EXPECT_FALSE(Dm().Dados_FuncionarioAux(id + 999));
}

} // namespace
