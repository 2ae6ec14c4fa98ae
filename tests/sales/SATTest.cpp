// The SAT CF-e of the shared data module: the component set from the company settings,
// the coupon filled from an order, and a sale and its cancellation through the simulated
// device library.
#include "SATFixture.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// csosn is compared only when crt is 0 and cstEnviado only otherwise. A refused case reads
// neither, so its values there are fillers.
struct CasoICMS {
    const char* nome;
    int crt;
    const char* cst;
    bool aceito;
    int csosn; // Simples Nacional
    const char* cstEnviado; // normal regime
};

class SATICMSTest : public SATTest, public ::testing::WithParamInterface<CasoICMS> { };

// A refused item makes GerarSAT return false after exactly one dialog, which must quote the
// offending letters. An accepted one must show no dialog and leave one item, whose tax code is
// then checked for its regime.
TEST_P(SATICMSTest, ItemTaxBySituation)
{
    const CasoICMS& c = GetParam();
    // Created before GerarSAT runs, so that the messages it shows end up in textos for the checks
    // below.
    DialogosGravados dialogos;
    const int id = Venda({ Item { c.cst } }, { Pagamento {} }, QString(), c.crt);
    ASSERT_EQ(DmTrevolo->GerarSAT(id), c.aceito);
    if (!c.aceito) {
        ASSERT_EQ(dialogos.textos.size(), 1);
        EXPECT_TRUE(dialogos.textos.first().contains(QStringLiteral("AB")))
            << dialogos.textos.first().toStdString();
        return;
    }
    EXPECT_TRUE(dialogos.textos.isEmpty());
    ASSERT_EQ(Sat().CFe().Det.size(), 1u);
    const TACBrSATICMS& icms = Sat().CFe().Det[0].Imposto.ICMS;
    // The origin is expected to be 0 for "160" as well, although its first digit is 1.
    EXPECT_EQ(icms.orig, 0);
    if (c.crt == 0)
        EXPECT_EQ(icms.CSOSN, c.csosn);
    else
        EXPECT_EQ(icms.CST, QLatin1String(c.cstEnviado));
}

// The last two digits of the situation decide. In Simples Nacional they are translated, with 20
// and 90 both ending in 900; in the normal regime they are sent as they are, so "160" goes out as
// "60". The lambda makes each name part of the test's name, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(SAT, SATICMSTest,
    ::testing::Values(CasoICMS { "simples_00_is_102", 0, "000", true, 102, "" },
        CasoICMS { "simples_10_is_203", 0, "010", true, 203, "" },
        CasoICMS { "simples_40_is_103", 0, "040", true, 103, "" },
        CasoICMS { "simples_41_is_400", 0, "041", true, 400, "" },
        CasoICMS { "simples_60_is_500", 0, "060", true, 500, "" },
        CasoICMS { "simples_20_is_900", 0, "020", true, 900, "" },
        CasoICMS { "simples_90_is_900", 0, "090", true, 900, "" },
        CasoICMS { "normal_keeps_situation_00", 1, "000", true, 0, "00" },
        CasoICMS { "normal_keeps_situation_60", 2, "160", true, 0, "60" },
        CasoICMS { "letters_are_refused", 1, "0AB", false, 0, "" },
        CasoICMS { "letters_are_refused_in_simples", 0, "0AB", false, 0, "" }),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(SATTest, RecipientDocumentOrUnidentifiedConsumer)
{
    struct Caso {
        const char* nome;
        const char* cnpjcpf;
        const char* documento;
        const char* xNome;
    };
    // Each case fills either the document or the name. Blanks and the all-ones placeholder count
    // as no document, just like an empty field.
    const Caso casos[] = {
        { "empty", "", "", "CONSUMIDOR NÃO INFORMADO" },
        { "placeholder_ones", "11111111111", "", "CONSUMIDOR NÃO INFORMADO" },
        { "blank", "   ", "", "CONSUMIDOR NÃO INFORMADO" },
        { "a_cpf", "52998224725", "52998224725", "" },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const int id = Venda({ Item {} }, { Pagamento {} }, QLatin1String(c.cnpjcpf));
        ASSERT_TRUE(DmTrevolo->GerarSAT(id));
        EXPECT_EQ(Sat().CFe().Dest.CNPJCPF, QString::fromUtf8(c.documento));
        // The expected name has a non-ASCII letter, stored as two bytes in this source. Reading it
        // as Latin-1 would yield two characters and never match.
        EXPECT_EQ(Sat().CFe().Dest.xNome, QString::fromUtf8(c.xNome));
    }
}

TEST_F(SATTest, PaymentKindsByDocumentType)
{
    struct Caso {
        const char* nome;
        int tipo;
        const char* tef;
        bool enviado;
        TACBrSATCodigoMP mp;
    };
    // The TEF text matters for type 2, where a card without one counts as debit. Types 3, 4 and 5
    // all become store credit. Type 9 does not make GerarSAT fail; the payment is merely missing
    // from the coupon.
    const Caso casos[] = {
        { "cash", 0, "", true, TACBrSATCodigoMP::mpDinheiro },
        { "cheque", 1, "", true, TACBrSATCodigoMP::mpCheque },
        { "credit_card", 2, "CREDITO", true, TACBrSATCodigoMP::mpCartaodeCredito },
        { "debit_card", 2, "DEBITO", true, TACBrSATCodigoMP::mpCartaodeDebito },
        { "card_without_kind_is_debit", 2, "", true, TACBrSATCodigoMP::mpCartaodeDebito },
        { "store_credit_3", 3, "", true, TACBrSATCodigoMP::mpCreditoLoja },
        { "store_credit_4", 4, "", true, TACBrSATCodigoMP::mpCreditoLoja },
        { "store_credit_5", 5, "", true, TACBrSATCodigoMP::mpCreditoLoja },
        { "others", 6, "", true, TACBrSATCodigoMP::mpOutros },
        { "unknown_kind_is_left_out", 9, "", false, TACBrSATCodigoMP::mpOutros },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The payment is 12 and the item 10, so the value checked below can only have come from
        // the payment line.
        const int id = Venda({ Item {} }, { Pagamento { c.tipo, 12, 0, c.tef } });
        ASSERT_TRUE(DmTrevolo->GerarSAT(id));
        // Fatal, because Pagto[0] is read next. As the loop reuses one component, a size of 1 on
        // each pass also shows that GerarSAT starts from an empty list.
        ASSERT_EQ(Sat().CFe().Pagto.size(), c.enviado ? 1u : 0u);
        if (c.enviado) {
            EXPECT_EQ(Sat().CFe().Pagto[0].cMP, c.mp);
            EXPECT_DOUBLE_EQ(Sat().CFe().Pagto[0].vMP, 12);
        }
    }
}

TEST_F(SATTest, CashLessChangeAndTheChangeAndOperatorLines)
{
    // Cash of 20 with 10 of change must be sent as 10; the cheque of 5 has no change to take off.
    const int id = Venda({ Item {} }, { Pagamento { 0, 20, 10, "" }, Pagamento { 1, 5, 0, "" } });
    ASSERT_TRUE(DmTrevolo->GerarSAT(id));
    ASSERT_EQ(Sat().CFe().Pagto.size(), 2u);
    EXPECT_DOUBLE_EQ(Sat().CFe().Pagto[0].vMP, 10);
    // The change line comes first, and each line ends in CR LF, the last one too.
    EXPECT_EQ(Sat().CFe().InfAdic.infCpl,
        QStringLiteral("Valor do troco: R$10,00\r\nOPERADOR: MARIA - Caixa: 001\r\n"));
    EXPECT_DOUBLE_EQ(Sat().CFe().Total.vCFeLei12741, 1.5);
    EXPECT_EQ(Sat().CFe().ide.signAC, QStringLiteral("ASSINATURA-AC"));
    EXPECT_EQ(Sat().CFe().ide.CNPJ, QStringLiteral("16716114000172"));

    // A second order on the same component, this time without change: the text must be built
    // afresh and hold the operator line alone.
    const int semTroco = Venda({ Item {} }, { Pagamento {} });
    ASSERT_TRUE(DmTrevolo->GerarSAT(semTroco));
    EXPECT_EQ(Sat().CFe().InfAdic.infCpl, QStringLiteral("OPERADOR: MARIA - Caixa: 001\r\n"));
}

TEST_F(SATTest, CancelledItemsStayOffAndTheRestAreNumberedFromOne)
{
    // The items are stored as 1 to 4, and 1 and 3 are cancelled. The values 7 and 3 mark the two
    // that remain, which must come out as 1 and 2. The last one has no PIS value, for the tax
    // checks below.
    const int id = Venda({ Item { "000", "S" }, Item { "000", "N", 0.65, "01", 7 },
                             Item { "000", "S" }, Item { "000", "N", 0, "01", 3 } },
        { Pagamento {} });
    ASSERT_TRUE(DmTrevolo->GerarSAT(id));
    ASSERT_EQ(Sat().CFe().Det.size(), 2u);
    EXPECT_EQ(Sat().CFe().Det[0].nItem, 1);
    EXPECT_DOUBLE_EQ(Sat().CFe().Det[0].Prod.vUnCom, 7);
    EXPECT_EQ(Sat().CFe().Det[1].nItem, 2);
    EXPECT_DOUBLE_EQ(Sat().CFe().Det[1].Prod.vUnCom, 3);
    EXPECT_EQ(Sat().CFe().Det[0].Prod.NCM, QStringLiteral("21069090"));
    EXPECT_EQ(Sat().CFe().Det[0].Prod.uCom, QStringLiteral("UN"));
    EXPECT_EQ(Sat().CFe().Det[0].Prod.indRegra, TACBrSATRegraCalculo::irTruncamento);
    // PIS with a value; none at all without one, whatever its CST.
    EXPECT_EQ(Sat().CFe().Det[0].Imposto.PIS.CST, QStringLiteral("01"));
    EXPECT_TRUE(Sat().CFe().Det[1].Imposto.PIS.CST.isEmpty());
    EXPECT_TRUE(Sat().CFe().Det[1].Imposto.COFINS.CST.isEmpty());
    // The not-taxed group of Simples Nacional stands for the missing PIS.
    EXPECT_TRUE(Sat().GerarXMLVenda().contains(QStringLiteral("<PISSN><CST>49</CST></PISSN>")));
}

TEST_F(SATTest, AnUnknownOrderFillsNothing)
{
    // No Venda here, so the component has to be set up by hand before GerarSAT looks for the
    // order.
    DmTrevolo->AjustaACBrSAT();
    EXPECT_FALSE(DmTrevolo->GerarSAT(987654));
}

TEST_F(SATTest, SettingsTwiceKeepTheEnvironmentAndMakeTheFolders)
{
    // The second pass works on a component already set and folders already made: it must neither
    // fail nor change a setting.
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        DmTrevolo->AjustaACBrSAT();
        EXPECT_EQ(Sat().Ambiente(), TACBrSATAmbiente::taHomologacao);
        EXPECT_EQ(Sat().RegTributario(), TACBrSATRegTributario::RTSimplesNacional);
        EXPECT_EQ(Sat().RegTribISSQN(), TACBrSATRegTribISSQN::RTISSMEEPP);
        EXPECT_EQ(Sat().IndRatISSQN(), TACBrSATIndRatISSQN::irNao);
        EXPECT_EQ(Sat().NumeroCaixa(), 1);
        EXPECT_EQ(Sat().emit_CNPJ(), QStringLiteral("14200166000166"));
        EXPECT_DOUBLE_EQ(Sat().VersaoDadosEnt(), 0.07);
    }
    for (const char* pasta : { "SAT/CFeVenda", "SAT/CFeCanc", "SAT/Envio" })
        EXPECT_TRUE(QDir(ExePath(QLatin1String(pasta))).exists()) << pasta;
}

TEST_F(SATTest, MissingLibraryIsNamed)
{
    Sat().SetNomeDLL(QStringLiteral("/nao/existe/libsat.so"));
    try {
        Sat().Inicializar();
        // FAIL leaves the test at once, so the check after the catch is reached only when the
        // exception was thrown.
        FAIL() << "no exception";
    } catch (const EACBrSATErro& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("/nao/existe/libsat.so")));
    }
    EXPECT_FALSE(Sat().Inicializado());
}

// The library named in the settings runs its code as soon as it is loaded: it is taken
// by an absolute path or from under the program's folder only, never from the working
// folder, and not when anybody but its owner could have changed it (or its folder).
TEST_F(SATTest, TheDeviceLibraryIsLoadedOnlyFromWhereItBelongs)
{
    const QString simulador = QStringLiteral(PELK_SATSIM_LIB);
    // QFile::copy does not overwrite, so an existing file is removed first. The mode is set after
    // the copy because the copy takes over the source's permissions.
    const auto copia = [&](const QString& destino, QFile::Permissions modo) {
        QDir().mkpath(QFileInfo(destino).path());
        QFile::remove(destino);
        EXPECT_TRUE(QFile::copy(simulador, destino)) << destino.toStdString();
        EXPECT_TRUE(QFile::setPermissions(destino, modo));
    };
    // Read and execute for everybody, write for the owner alone. The second set differs only in
    // letting the group and others write.
    const QFile::Permissions dono = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
        | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    const QFile::Permissions todos = dono | QFile::WriteGroup | QFile::WriteOther;

    // A library planted in the working folder under the name the settings give.
    QTemporaryDir trabalho;
    ASSERT_TRUE(trabalho.isValid());
    copia(QDir(trabalho.path()).filePath(QStringLiteral("sat/libsat.so")), dono);
    // The working folder belongs to the whole process, so it is kept here and put back at the end.
    // Otherwise later tests would run in a folder that trabalho deletes.
    const QString pastaAntes = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(trabalho.path()));

    // The error messages are compared in full and name resolved paths, so any link in the
    // program's own path is resolved here too. The slash is added because canonicalFilePath
    // returns none at the end.
    const QString programa = QFileInfo(ExeDir()).canonicalFilePath() + QLatin1Char('/');
    copia(programa + QStringLiteral("sat/aberta.so"), todos);
    QDir().mkpath(programa + QStringLiteral("livre"));
    // Here the folder is open to others and the library inside is not, so the refusal can only be
    // due to the folder.
    QFile::setPermissions(programa + QStringLiteral("livre"), todos);
    copia(programa + QStringLiteral("livre/libsat.so"), dono);
    QDir().mkpath(programa + QStringLiteral("sat"));
    // The link lies inside the program's folder but leads to the copy in the temporary one, whose
    // own mode is acceptable. What is refused is where it leads.
    QFile::link(QDir(trabalho.path()).filePath(QStringLiteral("sat/libsat.so")),
        programa + QStringLiteral("sat/fora.so"));

    // The first case needs a program folder without sat/libsat.so, which is why that copy is made
    // only after the loop. Its message shows that the relative name was looked up there and not in
    // the working folder. The backslash in the second case must be read as a separator.
    const struct {
        const char* nome;
        QString dll;
        QString mensagem; // empty: loaded
    } casos[] = {
        { "relative_name_not_taken_from_the_working_folder", QStringLiteral("sat/libsat.so"),
            QStringLiteral("Não foi possível carregar a biblioteca do SAT: ") + programa
                + QStringLiteral("sat/libsat.so") },
        { "writable_by_others", QStringLiteral("sat\\aberta.so"),
            QStringLiteral("Biblioteca do SAT recusada: ") + programa
                + QStringLiteral("sat/aberta.so pode ser alterado por outros usuários") },
        { "in_a_folder_others_may_change", programa + QStringLiteral("livre/libsat.so"),
            QStringLiteral("Biblioteca do SAT recusada: ") + programa
                + QStringLiteral("livre pode ser alterado por outros usuários") },
        { "link_out_of_the_program_folder", QStringLiteral("sat/fora.so"),
            QStringLiteral("Biblioteca do SAT recusada: ") + programa
                + QStringLiteral("sat/fora.so fica fora da pasta do programa") },
        { "absolute_path_of_the_owner", simulador, QString() },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Unloaded before each case, so that Inicializado reports on this library and not on one
        // left from the case before.
        Sat().DesInicializar();
        Sat().SetNomeDLL(c.dll);
        QString mensagem;
        try {
            Sat().Inicializar();
        } catch (const EACBrSATErro& e) {
            mensagem = QString::fromUtf8(e.what());
        }
        // The text stays empty when nothing is thrown, so this one comparison covers both refused
        // and loaded libraries.
        EXPECT_EQ(mensagem, c.mensagem);
        EXPECT_EQ(Sat().Inicializado(), c.mensagem.isEmpty());
    }
    // Once the library sits where it belongs, the relative name loads it.
    Sat().DesInicializar();
    copia(programa + QStringLiteral("sat/libsat.so"), dono);
    Sat().SetNomeDLL(QStringLiteral("sat\\libsat.so"));
    EXPECT_NO_THROW(Sat().Inicializar());
    EXPECT_TRUE(Sat().Inicializado());
    Sat().DesInicializar();
    QDir::setCurrent(pastaAntes);
}

TEST_F(SATTest, ASaleThroughTheDeviceIsSavedAndCancelled)
{
    DmTrevolo->sSALVAR_CFES = QStringLiteral("S");
    DmTrevolo->sSALVAR_CEF_CANC = QStringLiteral("S");
    DmTrevolo->sSALVAR_ENVIO_SAT = QStringLiteral("S");
    DmTrevolo->sSAT_SEPARAR_CNPJ = QStringLiteral("S");
    DmTrevolo->sSAT_SEPARAR_MES = QStringLiteral("S");
    // The cancelled item must not count: the total is 10.00, matched by cash of 20 less 10 of
    // change.
    const int id = Venda({ Item {}, Item { "000", "S" } }, { Pagamento { 0, 20, 10, "" } });
    PreparaDispositivo();
    ASSERT_TRUE(DmTrevolo->GerarSAT(id));
    Sat().EnviarDadosVenda();
    ASSERT_EQ(Sat().Resposta().codigoDeRetorno, 6000) << Sat().Resposta().RetornoStr.toStdString();

    const QString chave = Sat().ChaveRetorno();
    ASSERT_TRUE(chave.startsWith(QLatin1String("CFe")));
    const QString digitos = chave.mid(3);
    ASSERT_EQ(digitos.size(), 44);
    // The 44th digit is the check digit of the 43 before it.
    EXPECT_EQ(digitos.right(1).toInt(), DigitoModulo11(digitos.left(43)));
    EXPECT_EQ(digitos.mid(6, 14), QStringLiteral("14200166000166"));
    // The path is rebuilt from the key itself: digits 7 to 20 are the company's CNPJ and digits 3
    // to 6 the year and month, so a key starting with 352412 goes to folder 202412. The two folder
    // levels come from the SEPARAR settings above.
    const QString arquivo = ExePath(QStringLiteral("SAT\\CFeVenda\\")) + digitos.mid(6, 14)
        + QStringLiteral("/20") + digitos.mid(2, 4) + QStringLiteral("/AD") + digitos
        + QStringLiteral(".xml");
    EXPECT_EQ(Sat().ArquivoCFeSalvo(), arquivo);
    QFile salvo(arquivo);
    ASSERT_TRUE(salvo.open(QIODevice::ReadOnly));
    const QByteArray xml = salvo.readAll();
    EXPECT_TRUE(xml.contains("<vCFe>10.00</vCFe>")) << xml.constData();
    EXPECT_TRUE(xml.contains("CONSUMIDOR N\xC3\x83O INFORMADO"));
    EXPECT_FALSE(QDir(ExePath(QStringLiteral("SAT\\Envio\\"))).isEmpty());
    // Signed by the device over its infCFe; one changed byte breaks the signature.
    QByteArray saida;
    EXPECT_TRUE(AssinaturaConfere(xml, &saida)) << saida.constData();
    EXPECT_TRUE(xml.contains("Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\""));
    EXPECT_TRUE(xml.contains(("URI=\"#" + chave + "\"").toUtf8()));
    QByteArray alterado = xml;
    // One cent more in the total alters the signed content, so its digest no longer matches. This
    // also shows that AssinaturaConfere is able to say no.
    alterado.replace("<vCFe>10.00</vCFe>", "<vCFe>10.01</vCFe>");
    EXPECT_FALSE(AssinaturaConfere(alterado));

    DmTrevolo->Grava_DadosSAT(
        id, chave, Sat().Resposta().codigoSEFAZ.toInt(), Sat().Resposta().numeroSessao);
    EXPECT_EQ(Texto(QStringLiteral("select chave_nfe from pedido where id = %1").arg(id)), chave);
    EXPECT_EQ(Numero(QStringLiteral("select numerosessao from pedido where id = %1").arg(id)),
        Sat().Resposta().numeroSessao);
    // toInt also gives 0 for text that is not a number, so an empty SEFAZ code is stored as 0.
    EXPECT_EQ(Numero(QStringLiteral("select codigosefaz from pedido where id = %1").arg(id)), 0);
    // The answer is stored with a stamp that covers it: the PAF-ECF files take the order
    // for one the system wrote.
    EXPECT_TRUE(DmTrevolo->VerificaMD5Registro(0, id, 0));

    // A past session's answer is repeated as it was.
    const int sessaoVenda = Sat().Resposta().numeroSessao;
    const QString respostaVenda = Sat().Resposta().RetornoStr;
    EXPECT_EQ(Sat().ConsultarNumeroSessao(sessaoVenda), respostaVenda);

    Sat().CancelarUltimaVenda();
    ASSERT_EQ(Sat().Resposta().codigoDeRetorno, 7000) << Sat().Resposta().RetornoStr.toStdString();
    // Cancellations are named "ADC" plus the key, sales "AD", so the two kinds can be told apart
    // by file name.
    EXPECT_TRUE(QFileInfo(Sat().ArquivoCFeCancSalvo()).fileName().startsWith(QLatin1String("ADC")));
    QFile canc(Sat().ArquivoCFeCancSalvo());
    ASSERT_TRUE(canc.open(QIODevice::ReadOnly));
    const QByteArray xmlCanc = canc.readAll();
    // The cancellation has to point back at the sale's key, which was kept in chave before the
    // device was called again.
    EXPECT_TRUE(xmlCanc.contains(("chCanc=\"" + chave + "\"").toUtf8()));
    EXPECT_TRUE(AssinaturaConfere(xmlCanc, &saida)) << saida.constData();
}

// The key the device answers with names the file the coupon is saved in: anything but
// "CFe" and 44 digits with their check digit refuses the answer, and nothing is written.
TEST_F(SATTest, AnswerKeysThatAreNotACouponKeyAreRefusedAndNothingIsSaved)
{
    const QString base = QStringLiteral("3524121420016600016659000123000001000123456");
    // The cases below are built from these 43 digits. With another length they would be refused
    // for a reason other than the one in their name.
    ASSERT_EQ(base.size(), 43);
    const int digito = DigitoModulo11(base);
    const QString pasta = ExePath(QStringLiteral("SAT\\CFeVenda\\"));
    // Each case breaks the rule in its own way. Adding 1 modulo 10 always gives a different single
    // digit, 9 turning into 0. The last case has 44 characters that Unicode counts as digits, but
    // two of them are Arabic-Indic, so a check by QChar::isDigit alone would let them through.
    const struct {
        const char* nome;
        QString campo;
    } casos[] = {
        { "path_traversal", QStringLiteral("CFe/..///AD/../././././../../../PWN") },
        { "wrong_check_digit", QStringLiteral("CFe") + base + QString::number((digito + 1) % 10) },
        { "43_digits", QStringLiteral("CFe") + base },
        { "without_the_prefix", base + QString::number(digito) },
        { "other_digits", QStringLiteral("CFe") + base.left(42) + QChar(0x0664) + QChar(0x0665) },
    };
    DmTrevolo->sSALVAR_CFES = QStringLiteral("S");
    DmTrevolo->sSALVAR_CEF_CANC = QStringLiteral("S");
    const int id = Venda({ Item {} }, { Pagamento {} });
    PreparaDispositivo();
    // The coupon is filled once and sent again in each case; a refused answer must not spoil it
    // for the next.
    ASSERT_TRUE(DmTrevolo->GerarSAT(id));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Falhas(QJsonObject { { QStringLiteral("chave_resposta"), c.campo } });
        try {
            Sat().EnviarDadosVenda();
            // Not fatal, so the remaining keys are still tried after one was wrongly taken.
            ADD_FAILURE() << "the answer was taken";
        } catch (const EACBrSATErro& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                QStringLiteral(
                    "Chave do CF-e inválida na resposta do SAT em EnviarDadosVenda: \"%1\"")
                    .arg(c.campo));
        }
        EXPECT_TRUE(Sat().ChaveRetorno().isEmpty());
        EXPECT_TRUE(Sat().ArquivoCFeSalvo().isEmpty());
        // Where the key would have put the file.
        EXPECT_FALSE(QFile::exists(QDir::cleanPath(
            pasta + QStringLiteral("AD") + c.campo.mid(3) + QStringLiteral(".xml"))));
        EXPECT_TRUE(QDir(pasta).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
    }
    // A cancellation answered with such a key saves nothing either.
    Falhas(QJsonObject {});
    // The faults are cleared for one good sale, so that the cancellation has something to cancel.
    // The bad key is then set for the cancellation's answer alone.
    Sat().EnviarDadosVenda();
    ASSERT_EQ(Sat().Resposta().codigoDeRetorno, 6000);
    Falhas(QJsonObject { { QStringLiteral("chave_resposta"), casos[0].campo } });
    EXPECT_THROW(Sat().CancelarUltimaVenda(), EACBrSATErro);
    EXPECT_TRUE(Sat().ArquivoCFeCancSalvo().isEmpty());
    EXPECT_TRUE(QDir(ExePath(QStringLiteral("SAT\\CFeCanc\\")))
                    .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
}

// A coupon that declares a document type is refused before any entity of it is read.
TEST_F(SATTest, ACouponWithADocumentTypeDeclarationIsRefused)
{
    DmTrevolo->sSALVAR_CFES = QStringLiteral("S");
    const int id = Venda({ Item {} }, { Pagamento {} });
    PreparaDispositivo();
    ASSERT_TRUE(DmTrevolo->GerarSAT(id));
    // Set after activation and GerarSAT, so that the sale's answer is the first one it can affect.
    Falhas(QJsonObject { { QStringLiteral("cfe_com_dtd"), true } });
    try {
        Sat().EnviarDadosVenda();
        ADD_FAILURE() << "the coupon was taken";
    } catch (const EACBrSATErro& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
            QStringLiteral("CF-e da resposta do SAT em EnviarDadosVenda recusado: contém uma "
                           "declaração de tipo de documento (DOCTYPE), que não é aceita"));
    }
    EXPECT_TRUE(Sat().ArquivoCFeSalvo().isEmpty());
    EXPECT_TRUE(QDir(ExePath(QStringLiteral("SAT\\CFeVenda\\")))
                    .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
}

// A blocked or busy device answers with its code and nothing is issued: no key, no
// saved coupon, the order's last sale untouched; once it is free the sale goes through.
TEST_F(SATTest, ABlockedOrBusyDeviceIssuesNothing)
{
    struct Caso {
        const char* nome;
        const char* falha;
        int codigo;
        const char* mensagem;
    };
    // The message is matched by one word, not in full. The code is the sale's; the cancellation's
    // is derived from it in the loop.
    const Caso casos[] = {
        { "blocked", "bloqueado", 6098, "bloqueado" },
        { "busy", "ocupado", 6099, "processamento" },
    };
    DmTrevolo->sSALVAR_CFES = QStringLiteral("S");
    const int id = Venda({ Item {} }, { Pagamento {} });
    PreparaDispositivo();
    ASSERT_TRUE(DmTrevolo->GerarSAT(id));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Falhas(QJsonObject { { QLatin1String(c.falha), true } });
        Sat().EnviarDadosVenda();
        EXPECT_EQ(Sat().Resposta().codigoDeRetorno, c.codigo);
        EXPECT_TRUE(Sat().Resposta().mensagemRetorno.contains(QLatin1String(c.mensagem)))
            << Sat().Resposta().mensagemRetorno.toStdString();
        EXPECT_TRUE(Sat().ChaveRetorno().isEmpty());
        EXPECT_TRUE(Sat().ArquivoCFeSalvo().isEmpty());
        // Read from the device's own state file and not from the component. No sale has gone
        // through yet in this test, so the key must not exist at all.
        EXPECT_FALSE(EstadoSat().contains(QStringLiteral("ultima_venda")));
        // Nor can a cancellation get through.
        Sat().CancelarUltimaVenda();
        // A cancellation reports the same condition 1000 higher: 6098 becomes 7098 and 6099
        // becomes 7099.
        EXPECT_EQ(Sat().Resposta().codigoDeRetorno, c.codigo + 1000);
    }
    Falhas(QJsonObject {});
    // Sent without calling GerarSAT again: the coupon must have survived the failed attempts.
    Sat().EnviarDadosVenda();
    EXPECT_EQ(Sat().Resposta().codigoDeRetorno, 6000) << Sat().Resposta().RetornoStr.toStdString();
    EXPECT_TRUE(QFile::exists(Sat().ArquivoCFeSalvo()));
}

TEST_F(SATTest, ItemsAbovePaymentsAreRefusedWithTheReason)
{
    // Two items of 10 make 20 against 15 paid. GerarSAT does not compare the sums and returns
    // true; the refusal comes with the device's answer.
    const int id = Venda({ Item {}, Item {} }, { Pagamento { 0, 15, 0, "" } });
    PreparaDispositivo();
    ASSERT_TRUE(DmTrevolo->GerarSAT(id));
    Sat().EnviarDadosVenda();
    EXPECT_EQ(Sat().Resposta().codigoDeRetorno, 6010);
    EXPECT_TRUE(Sat().Resposta().mensagemRetorno.contains(QStringLiteral("pagamentos")));
    EXPECT_TRUE(Sat().ChaveRetorno().isEmpty());
}

TEST_F(SATTest, AWrongActivationCodeIsRefused)
{
    const int id = Venda({ Item {} }, { Pagamento {} });
    PreparaDispositivo();
    // Changed only after activation, so the device still holds the old code. AjustaACBrSAT is not
    // called again by the test, yet the new code must be the one sent.
    DmAcBr->sCodAtivacao = QStringLiteral("outro");
    ASSERT_TRUE(DmTrevolo->GerarSAT(id));
    Sat().EnviarDadosVenda();
    EXPECT_EQ(Sat().Resposta().codigoDeRetorno, 6001);
}

TEST_F(SATTest, CancellingAfterThirtyMinutesIsRefused)
{
    const int id = Venda({ Item {} }, { Pagamento {} });
    PreparaDispositivo();
    ASSERT_TRUE(DmTrevolo->GerarSAT(id));
    Sat().EnviarDadosVenda();
    ASSERT_EQ(Sat().Resposta().codigoDeRetorno, 6000);
    // The clock is shifted only after the sale, so the sale keeps its real time and appears 31
    // minutes old, just past the limit.
    Falhas(QJsonObject { { QStringLiteral("deslocamento_minutos"), 31 } });
    Sat().CancelarUltimaVenda();
    EXPECT_EQ(Sat().Resposta().codigoDeRetorno, 7007);
    EXPECT_TRUE(Sat().ArquivoCFeCancSalvo().isEmpty());
}

TEST_F(SATTest, AGarbledAnswerRaises)
{
    DmTrevolo->AjustaACBrSAT();
    PreparaDispositivo();
    // Set after the preparation, which has to read the device's answers itself.
    Falhas(QJsonObject { { QStringLiteral("resposta_ilegivel"), true } });
    EXPECT_THROW(Sat().ConsultarSAT(), EACBrSATErro);
}

TEST_F(SATTest, TheCertificateFileReachesTheDevice)
{
    DmTrevolo->AjustaACBrSAT();
    // No file named: nothing is loaded or called.
    DmTrevolo->CdsConfig->Edit();
    // The path leads to a file that does not exist. This part must come before PreparaDispositivo,
    // which loads the library and would make the Inicializado check below meaningless.
    DmTrevolo->CdsConfig->FieldByName(QStringLiteral("NFE_PATH_CERTF"))
        ->SetAsString(ExePath(QStringLiteral("nao.pem")));
    DmTrevolo->ComunicaCertificado();
    EXPECT_FALSE(Sat().Inicializado());

    PreparaDispositivo();
    // Not a usable certificate: the test is about the bytes arriving unchanged, which the MD5 in
    // the device's state confirms.
    const QByteArray conteudo("-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
    QFile f(ExePath(QStringLiteral("cert.pem")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
    f.close();
    DmTrevolo->CdsConfig->FieldByName(QStringLiteral("NFE_PATH_CERTF"))->SetAsString(f.fileName());
    DmTrevolo->ComunicaCertificado();
    EXPECT_EQ(Sat().Resposta().codigoDeRetorno, 5000);
    EXPECT_EQ(EstadoSat().value(QStringLiteral("certificado_md5")).toString(),
        QString::fromLatin1(QCryptographicHash::hash(conteudo, QCryptographicHash::Md5).toHex()));
    // Drops the edit opened above, so the test paths are never posted to the configuration.
    DmTrevolo->CdsConfig->Cancel();
}

} // namespace
