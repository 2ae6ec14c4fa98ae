// The client dataset held in memory: states and the order of its events, change
// log, search, index order, field conversions and the checks on posting.
#include "db/DBClient.h"

#include <gtest/gtest.h>

namespace {

// Each test starts from a fresh, open and empty dataset, since gtest builds a new fixture object
// per test. Four fields are stored and TOTAL is calculated, so its value comes from the
// OnCalcFields handler instead of from an assignment in a test. Tests replace handlers on m_ds
// freely for the same reason: nothing carries over.
class MemoryDataSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected texts with a decimal comma and a dot between thousands depend on this
        // shared setting, so it is put in place before any conversion runs.
        FormatSettings = TFormatSettings::PtBR();
        m_ds.setObjectName(QStringLiteral("CdsTeste"));
        // Post raises while ID is null, so a test that wants a row stored has to fill it.
        m_ds.AddField(QStringLiteral("ID"), ftInteger)->SetRequired(true);
        // The 10 is the longest text the field holds; longer text is cut instead of refused.
        m_ds.AddField(QStringLiteral("NOME"), ftString, 10);
        m_ds.AddField(QStringLiteral("VALOR"), ftFloat);
        // For this type the third argument is the number of decimals: values are rounded to two
        // places as they are assigned.
        m_ds.AddField(QStringLiteral("PRECO"), ftFMTBcd, 2);
        m_ds.AddField(QStringLiteral("TOTAL"), ftFloat, 0, fkCalculated);
        // The handler works on whatever row is current in the dataset it is given, so TOTAL
        // follows VALOR: 2.5 gives 5.0.
        m_ds.OnCalcFields = [](TDataSet* ds) {
            ds->FieldByName(QStringLiteral("TOTAL"))
                ->SetAsFloat(ds->FieldByName(QStringLiteral("VALOR"))->AsFloat() * 2);
        };
        // Fields have to be declared by now, because this opens the dataset with the columns it
        // finds.
        m_ds.CreateDataSet();
    }
    void TearDown() override { FormatSettings = TFormatSettings::PtBR(); }

    // Stores a row by the ordinary Append, assign and Post path, so handlers, the required check
    // and a unique index all apply, and each call adds an insert to the change log. The new row
    // stays current afterwards; PRECO is left null.
    void Add(int id, const QString& nome, double valor)
    {
        m_ds.Append();
        m_ds.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        m_ds.FieldByName(QStringLiteral("NOME"))->SetAsString(nome);
        m_ds.FieldByName(QStringLiteral("VALOR"))->SetAsFloat(valor);
        m_ds.Post();
    }
    // Walks the rows in the order of the active index. The cursor ends past the last row, so a
    // caller that then needs a certain row has to move to it first.
    std::vector<int> Ids()
    {
        std::vector<int> ids;
        for (m_ds.First(); !m_ds.Eof(); m_ds.Next())
            ids.push_back(m_ds.FieldByName(QStringLiteral("ID"))->AsInteger());
        return ids;
    }

    TClientDataSet m_ds;
};

TEST_F(MemoryDataSetTest, EventsComeInThePlatformsOrder)
{
    std::vector<std::string> log;
    // Builds one handler per event name. The inner lambda copies the pointer, which stays valid
    // because string literals are passed, and refers to the log, which has to outlive the calls.
    auto record
        = [&log](const char* name) { return [&log, name](TDataSet*) { log.push_back(name); }; };
    m_ds.BeforeInsert = record("BeforeInsert");
    // ID is filled here so that the later Post passes the required check. This assignment adds no
    // OnCalcFields entry of its own; the log shows a single calculation after the handler ends.
    m_ds.OnNewRecord = [&log](TDataSet* ds) {
        log.push_back("OnNewRecord");
        ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(1);
    };
    // The fixture's handler is copied before it is replaced, so the recording version can still
    // compute TOTAL.
    auto calc = m_ds.OnCalcFields;
    m_ds.OnCalcFields = [&log, calc](TDataSet* ds) {
        log.push_back("OnCalcFields");
        calc(ds);
    };
    m_ds.BeforePost = record("BeforePost");
    m_ds.AfterPost = record("AfterPost");
    m_ds.AfterScroll = record("AfterScroll");
    m_ds.BeforeEdit = record("BeforeEdit");
    m_ds.BeforeDelete = record("BeforeDelete");
    m_ds.AfterDelete = record("AfterDelete");

    m_ds.Append();
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "BeforeInsert", "OnNewRecord", "OnCalcFields", "AfterScroll" }));
    EXPECT_EQ(m_ds.State(), dsInsert);
    log.clear();
    // One assignment to a stored field recalculates at once, before any Post, so TOTAL already
    // reads 2.5 * 2 = 5.0 while the row is still being typed.
    m_ds.FieldByName(QStringLiteral("VALOR"))->SetAsFloat(2.5);
    EXPECT_EQ(log, (std::vector<std::string> { "OnCalcFields" }));
    EXPECT_DOUBLE_EQ(m_ds.FieldByName(QStringLiteral("TOTAL"))->AsFloat(), 5.0);
    log.clear();
    m_ds.Post();
    // The calculation runs again after BeforePost, so a value changed in that handler would still
    // reach TOTAL.
    EXPECT_EQ(log, (std::vector<std::string> { "BeforePost", "OnCalcFields", "AfterPost" }));
    log.clear();
    m_ds.Edit();
    m_ds.FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("X"));
    m_ds.First(); // scrolling posts the edit
    // BeforeEdit comes from Edit and the first OnCalcFields from the assignment; the other four
    // come from First. AfterScroll fires although the dataset has a single row and the cursor ends
    // on the same one.
    EXPECT_EQ(log,
        (std::vector<std::string> { "BeforeEdit", "OnCalcFields", "BeforePost", "OnCalcFields",
            "AfterPost", "AfterScroll" }));
    log.clear();
    m_ds.Delete();
    // AfterScroll is expected even though the deleted row was the last one and no row is left to
    // scroll to.
    EXPECT_EQ(log, (std::vector<std::string> { "BeforeDelete", "AfterDelete", "AfterScroll" }));
    EXPECT_TRUE(m_ds.IsEmpty());
}

TEST_F(MemoryDataSetTest, ARefusedPostKeepsTheRowBeingEdited)
{
    // An exception out of BeforePost is how a handler vetoes the post.
    m_ds.BeforePost = [](TDataSet* ds) {
        if (ds->FieldByName(QStringLiteral("VALOR"))->AsFloat() < 0)
            throw EDatabaseError(QStringLiteral("negativo"));
    };
    m_ds.Append();
    m_ds.FieldByName(QStringLiteral("ID"))->SetAsInteger(1);
    m_ds.FieldByName(QStringLiteral("VALOR"))->SetAsFloat(-1);
    EXPECT_THROW(m_ds.Post(), EDatabaseError);
    // The refusal leaves the insert open with its typed values, so the user can correct one field
    // and post again.
    EXPECT_EQ(m_ds.State(), dsInsert);
    // A row being inserted is not part of RecordCount until Post succeeds.
    EXPECT_EQ(m_ds.RecordCount(), 0);
    // With VALOR at 1 the handler no longer objects, so the next refusal can come only from the
    // cleared ID.
    m_ds.FieldByName(QStringLiteral("VALOR"))->SetAsFloat(1);
    m_ds.FieldByName(QStringLiteral("ID"))->Clear();
    // The text of the exception matters here, so it is caught by hand. FAIL ends the test if Post
    // returns without raising.
    try {
        m_ds.Post();
        FAIL() << "posted without the required ID";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("O campo 'ID' precisa ser preenchido."));
    }
    m_ds.FieldByName(QStringLiteral("ID"))->SetAsInteger(1);
    m_ds.Post();
    EXPECT_EQ(m_ds.RecordCount(), 1);
    // Two refused posts and one good one add up to a single logged insert.
    EXPECT_EQ(m_ds.ChangeCount(), 1);
}

TEST_F(MemoryDataSetTest, AFailedNewRecordHandlerLeavesNoRow)
{
    Add(1, QStringLiteral("A"), 1);
    // The handler raises when the insert has already begun, so Append has to undo it: the state
    // goes back to browse and the cursor to row 1.
    m_ds.OnNewRecord = [](TDataSet*) { throw EDatabaseError(QStringLiteral("sem gerador")); };
    EXPECT_THROW(m_ds.Append(), EDatabaseError);
    EXPECT_EQ(m_ds.State(), dsBrowse);
    EXPECT_EQ(m_ds.RecordCount(), 1);
    EXPECT_EQ(m_ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
}

TEST_F(MemoryDataSetTest, NavigatesAndCounts)
{
    // An empty dataset is at its beginning and its end at once, and RecNo is 0 because rows are
    // numbered from 1.
    EXPECT_TRUE(m_ds.IsEmpty());
    EXPECT_TRUE(m_ds.Eof());
    EXPECT_TRUE(m_ds.Bof());
    EXPECT_EQ(m_ds.RecNo(), 0);
    Add(1, QStringLiteral("A"), 1);
    Add(2, QStringLiteral("B"), 2);
    Add(3, QStringLiteral("C"), 3);
    EXPECT_EQ(m_ds.RecordCount(), 3);
    EXPECT_EQ(m_ds.RecNo(), 3);
    m_ds.First();
    EXPECT_TRUE(m_ds.Bof());
    EXPECT_FALSE(m_ds.Eof());
    // The result is the distance really moved: from row 1 of 3, five steps stop after two. Trying
    // to pass the last row is what sets Eof.
    EXPECT_EQ(m_ds.MoveBy(5), 2);
    EXPECT_EQ(m_ds.RecNo(), 3);
    EXPECT_TRUE(m_ds.Eof());
    m_ds.Prior();
    EXPECT_EQ(m_ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
    m_ds.SetRecNo(1);
    EXPECT_EQ(m_ds.FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("A"));
    // Cancelling an insert puts the cursor back where it was.
    m_ds.Insert();
    // The open insert is left out of the count, unlike in the table model, which shows it as a
    // row.
    EXPECT_EQ(m_ds.RecordCount(), 3);
    m_ds.Cancel();
    EXPECT_EQ(m_ds.RecordCount(), 3);
    EXPECT_EQ(m_ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
    // Leaving an insert nobody typed into drops it, as the platform does.
    m_ds.Append();
    // ID is required and still null, so posting this row would raise; moving away succeeds because
    // no post is tried.
    m_ds.First();
    EXPECT_EQ(m_ds.RecordCount(), 3);
    m_ds.EmptyDataSet();
    EXPECT_TRUE(m_ds.IsEmpty());
    // EmptyDataSet clears the log as well: the three inserts made above no longer count as
    // changes.
    EXPECT_EQ(m_ds.ChangeCount(), 0);
    // Edit on an empty dataset appends.
    m_ds.Edit();
    EXPECT_EQ(m_ds.State(), dsInsert);
}

TEST_F(MemoryDataSetTest, LocatesByOneOrSeveralFields)
{
    Add(1, QStringLiteral("Agua"), 1);
    Add(2, QStringLiteral("Suco"), 2);
    Add(3, QStringLiteral("Suco"), 3);
    struct Row {
        const char* name;
        QString fields;
        QVariant values;
        TLocateOptions options;
        int found; // ID, 0 when not found
    };
    // "Suco" is on rows 2 and 3, so a search by name alone stops at 2, the first match, and adding
    // VALOR 3.0 picks row 3. With options 0 the case has to match and the whole text is compared.
    // The text "3" finds the integer 3, so the searched value is converted to suit the field.
    const Row rows[] = {
        { "integer", QStringLiteral("ID"), 2, 0, 2 },
        { "text_exact", QStringLiteral("NOME"), QStringLiteral("Suco"), 0, 2 },
        { "text_case", QStringLiteral("NOME"), QStringLiteral("suco"), 0, 0 },
        { "text_case_insensitive", QStringLiteral("NOME"), QStringLiteral("suco"),
            loCaseInsensitive, 2 },
        { "partial", QStringLiteral("NOME"), QStringLiteral("Ag"), loPartialKey, 1 },
        { "two_fields", QStringLiteral("NOME;VALOR"), QVariantList { QStringLiteral("Suco"), 3.0 },
            0, 3 },
        { "number_as_text", QStringLiteral("ID"), QStringLiteral("3"), 0, 3 },
        { "missing", QStringLiteral("ID"), 9, 0, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every search starts from ID 1, which gives a failed one a known row to stay on.
        m_ds.First();
        const bool found = m_ds.Locate(row.fields, row.values, row.options);
        EXPECT_EQ(found, row.found != 0);
        // A failed Locate does not move the cursor. In the "partial" row the match is also ID 1,
        // so there the returned bool is what tells success from failure.
        EXPECT_EQ(m_ds.FieldByName(QStringLiteral("ID"))->AsInteger(), found ? row.found : 1);
    }
}

TEST_F(MemoryDataSetTest, IndexFieldNamesOrdersTheRows)
{
    Add(1, QStringLiteral("banana"), 3);
    Add(2, QStringLiteral("Abacaxi"), 1);
    Add(3, QStringLiteral("caju"), 2);
    Add(4, QStringLiteral("abacate"), 2);
    m_ds.SetIndexFieldNames(QStringLiteral("NOME"));
    // Text is ordered without regard to case: abacate, Abacaxi, banana, caju. By character code
    // the capital A would put row 2 first.
    EXPECT_EQ(Ids(), (std::vector<int> { 4, 2, 1, 3 }));
    m_ds.SetIndexFieldNames(QStringLiteral("VALOR;ID"));
    // Rows 3 and 4 both have VALOR 2, and the second field, ID, settles the tie.
    EXPECT_EQ(Ids(), (std::vector<int> { 2, 3, 4, 1 }));
    // A posted row takes its place in the order and stays current.
    m_ds.First();
    m_ds.Edit();
    m_ds.FieldByName(QStringLiteral("VALOR"))->SetAsFloat(9);
    m_ds.Post();
    EXPECT_EQ(m_ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
    EXPECT_EQ(m_ds.RecNo(), 4);
    // Without index fields the rows return to the order in which they were added.
    m_ds.SetIndexFieldNames(QString());
    EXPECT_EQ(Ids(), (std::vector<int> { 1, 2, 3, 4 }));
    // A name that is not a field is refused when the index is set, not later when rows are sorted.
    EXPECT_THROW(m_ds.SetIndexFieldNames(QStringLiteral("NADA")), EDatabaseError);
}

TEST_F(MemoryDataSetTest, UniqueIndexRefusesADuplicateKey)
{
    // Uniqueness covers the pair of fields, not each one alone: ("B", 1) and ("B", 2) can live
    // together.
    m_ds.AddIndex(QStringLiteral("IDX01"), QStringLiteral("NOME;VALOR"), ixUnique);
    m_ds.SetIndexName(QStringLiteral("IDX01"));
    Add(1, QStringLiteral("B"), 1);
    Add(2, QStringLiteral("A"), 1);
    Add(3, QStringLiteral("B"), 2);
    // The same index also sorts, by NOME and then VALOR: A/1, B/1, B/2.
    EXPECT_EQ(Ids(), (std::vector<int> { 2, 1, 3 }));
    // The new row repeats ("B", 2), the key of ID 3. Its own ID is new, so only the index can
    // refuse it.
    m_ds.Append();
    m_ds.FieldByName(QStringLiteral("ID"))->SetAsInteger(4);
    m_ds.FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("B"));
    m_ds.FieldByName(QStringLiteral("VALOR"))->SetAsFloat(2);
    EXPECT_THROW(m_ds.Post(), EDatabaseError);
    // As with any refused post, the insert stays open, and Cancel is needed to drop it.
    EXPECT_EQ(m_ds.State(), dsInsert);
    m_ds.Cancel();
    EXPECT_EQ(m_ds.RecordCount(), 3);
}

TEST_F(MemoryDataSetTest, FieldsConvertAsThePlatformDoes)
{
    // Fields can be assigned only while the dataset is inserting or editing, so the conversions
    // below are tried on an open insert.
    m_ds.Append();
    TField* valor = m_ds.FieldByName(QStringLiteral("VALOR"));
    TField* preco = m_ds.FieldByName(QStringLiteral("PRECO"));
    TField* nome = m_ds.FieldByName(QStringLiteral("NOME"));
    TField* id = m_ds.FieldByName(QStringLiteral("ID"));
    valor->SetAsString(QStringLiteral("1234,5"));
    EXPECT_DOUBLE_EQ(valor->AsFloat(), 1234.5);
    // AsString uses the decimal comma but no thousands separator; only DisplayText applies the
    // format.
    EXPECT_EQ(valor->AsString(), QStringLiteral("1234,5"));
    // In the pattern the comma stands for grouping and the dot for the decimal point whatever the
    // locale; the output then uses the local signs, giving 1.234,50.
    valor->SetDisplayFormat(QStringLiteral("###,##0.00"));
    EXPECT_EQ(valor->DisplayText(), QStringLiteral("1.234,50"));
    // The nearest double to 2.675 lies slightly below it, and still 2.68 is expected: rounding
    // goes by the decimal text, not the binary value.
    preco->SetAsFloat(2.675);
    EXPECT_EQ(preco->AsBcd(), TBcd(268, 2));
    EXPECT_EQ(preco->AsString(), QStringLiteral("2,68"));
    preco->SetAsString(QStringLiteral("10,005"));
    // Typed text is rounded to the field's two places too, half away from zero: 10,005 becomes
    // 10,01.
    EXPECT_EQ(preco->AsBcd(), TBcd(1001, 2));
    // A raw Currency value counts ten-thousandths, so 10.01 is 100100.
    EXPECT_EQ(preco->AsCurrency(), Currency::FromRaw(100100));
    nome->SetAsString(QStringLiteral("texto longo demais"));
    EXPECT_EQ(nome->AsString(), QStringLiteral("texto long"));
    // Empty text clears the field instead of failing as a bad number, and a null integer then
    // reads as 0.
    id->SetAsString(QString());
    EXPECT_TRUE(id->IsNull());
    EXPECT_EQ(id->AsInteger(), 0);
    EXPECT_THROW(id->SetAsString(QStringLiteral("doze")), EConvertError);
    // ID was cleared above and is required, so it needs a value before Post.
    id->SetAsInteger(1);
    m_ds.Post();
    EXPECT_THROW(id->SetAsInteger(2), EDatabaseError); // not in edit mode
    // Read-only is checked apart from the dataset's state: after Edit the assignment is still
    // refused.
    id->SetReadOnly(true);
    m_ds.Edit();
    EXPECT_THROW(id->SetAsInteger(2), EDatabaseError);
    m_ds.Cancel();
}

// Typed text a field cannot take is refused in Portuguese, naming the field by its
// display label (its name when it has none), and the field keeps what it held.
TEST_F(MemoryDataSetTest, TextAFieldCannotTakeIsRefusedNamingTheField)
{
    // Only VALOR gets a label, so the messages below show both cases: the label for VALOR, the
    // names for ID and PRECO.
    m_ds.FieldByName(QStringLiteral("VALOR"))->SetDisplayLabel(QStringLiteral("Valor pago"));
    m_ds.Append();
    // Each field starts with a value, so the later comparison can tell "kept" from "cleared".
    m_ds.FieldByName(QStringLiteral("ID"))->SetAsInteger(3);
    m_ds.FieldByName(QStringLiteral("VALOR"))->SetAsFloat(1.5);
    m_ds.FieldByName(QStringLiteral("PRECO"))->SetAsString(QStringLiteral("2,5"));
    const struct {
        const char* campo;
        const char* texto;
        const char* mensagem;
    } casos[] = {
        { "ID", "doze", "'doze' não é um número inteiro válido para o campo 'ID'." },
        { "VALOR", "abc", "'abc' não é um número válido para o campo 'Valor pago'." },
        { "PRECO", "1,2,3", "'1,2,3' não é um número válido para o campo 'PRECO'." },
        // 2^63 - 1 reads as a whole number; with two decimals it would be 2^63 - 1
        // hundredths times 100, beyond the 64 bits that hold them.
        { "PRECO", "9223372036854775807", "Valor numérico fora do limite para o campo 'PRECO'." },
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.campo + std::string(" ") + caso.texto);
        TField* campo = m_ds.FieldByName(QString::fromLatin1(caso.campo));
        const QString antes = campo->AsString();
        try {
            campo->SetAsString(QString::fromUtf8(caso.texto));
            // ADD_FAILURE records the failure and goes on, so the check on the kept value and the
            // remaining cases still run.
            ADD_FAILURE() << "taken";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(caso.mensagem));
        }
        EXPECT_EQ(campo->AsString(), antes);
    }
    m_ds.Cancel();
}

// Names beyond ASCII match in any case, given as Unicode or as Latin-1 text, and a field
// declared after a lookup is found too.
TEST(FieldLookup, MatchesAccentedNamesInAnyCaseAndFieldsAddedLater)
{
    // No dataset is created yet: lookups work on the declared fields alone, before the dataset is
    // opened.
    TClientDataSet ds;
    ds.setObjectName(QStringLiteral("CdsNomes"));
    TField* preco = ds.AddField(QStringLiteral("Preço"), ftFloat);
    TField* acao = ds.AddField(QStringLiteral("AÇÃO"), ftString, 10);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("PREÇO")), preco);
    // In Latin-1 the byte E7 is "ç", so this has to meet the same field as the Unicode spelling.
    EXPECT_EQ(ds.FieldByName(QLatin1String("pre\xe7o")), preco);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ação")), acao);
    EXPECT_EQ(ds.FieldByName(QLatin1String("A\xe7\xc3o")), acao);
    EXPECT_EQ(ds.FindField(QStringLiteral("Precos")), nullptr);
    EXPECT_EQ(ds.FindField(QLatin1String("PRECO")), nullptr); // no accent: another name
    // Only letters have a case: "_" and DEL differ by the same bit as "A" and "a".
    TField* sublinhado = ds.AddField(QStringLiteral("ID_GRUPO"), ftInteger);
    EXPECT_EQ(ds.FindField(QLatin1String("id_grupo")), sublinhado);
    // "_" is 5F and DEL is 7F, 20 hex apart like "A" (41) and "a" (61). A comparison that simply
    // masked that bit would wrongly match here.
    EXPECT_EQ(ds.FindField(QLatin1String("ID\x7fGRUPO")), nullptr);
    EXPECT_EQ(ds.FindField(QStringLiteral("ID\x7fGRUPO")), nullptr);
    // The Kelvin sign folds to "k", as the comparison without case has it.
    TField* kelvin = ds.AddField(QStringLiteral("KELVIN"), ftFloat);
    EXPECT_EQ(ds.FindField(QStringLiteral("\u212Aelvin")), kelvin);
    // Past the first table's size, so the lookup grows while fields come in.
    std::vector<TField*> mais;
    for (int i = 0; i < 40; ++i) {
        // The name is looked up just before it is added, so a lookup that remembered the miss
        // would fail to find the field afterwards.
        EXPECT_EQ(ds.FindField(QStringLiteral("extra_%1").arg(i)), nullptr);
        mais.push_back(ds.AddField(QStringLiteral("EXTRA_%1").arg(i), ftInteger));
    }
    // Since names match without case, this is a second EXTRA_7 and AddField refuses it.
    EXPECT_THROW(ds.AddField(QStringLiteral("extra_7"), ftInteger), EDatabaseError);
    // The pointers are compared, so each name has to lead to the very field that AddField
    // returned, also after the table grew.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(ds.FieldByName(QStringLiteral("Extra_%1").arg(i)), mais[size_t(i)]) << i;
    EXPECT_EQ(ds.FieldByName(QLatin1String("pre\xc7o")), preco);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName(QLatin1String("EXTRA_39"))->SetAsInteger(7);
    ds.Post();
    // The last pointer is EXTRA_39; it is still the live field after CreateDataSet and Post.
    EXPECT_EQ(mais.back()->AsInteger(), 7);
}

TEST_F(MemoryDataSetTest, CancelUpdatesPutsTheRowsBack)
{
    Add(1, QStringLiteral("A"), 1);
    Add(2, QStringLiteral("B"), 2);
    // Pretend these came from the database: only changes after this point count.
    m_ds.CancelUpdates();
    EXPECT_TRUE(m_ds.IsEmpty());

    Add(1, QStringLiteral("A"), 1);
    EXPECT_EQ(m_ds.ChangeCount(), 1);
    // Editing a row that is itself an unapplied insert folds into that insert instead of adding an
    // update to the log.
    m_ds.Edit();
    m_ds.FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("Z"));
    m_ds.Post();
    EXPECT_EQ(m_ds.ChangeCount(), 1); // still one row to insert
    m_ds.Delete();
    EXPECT_EQ(m_ds.ChangeCount(), 0); // inserted and deleted: nothing to write
}

} // namespace
