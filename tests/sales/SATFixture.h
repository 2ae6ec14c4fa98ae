// The SAT fixture: company, technical data and a product on the real schema, the data
// modules with their fiscal components, the simulated device's state in a temporary
// folder, and orders made to measure.
#pragma once

#include "SalesFixture.h"
#include "fiscal/uDmAcBr.h"
#include "sat/ACBrSAT.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

// Shared by SetUp, which inserts this product, and Venda, which points each order line at it.
constexpr int kProduto = 50;

// The tests fill this by position, as in Item { "000", "N", 0.65, "01", 7 }, so a new field
// belongs at the end. The defaults give one valid, uncancelled line of 10.00.
struct Item {
    const char* cst = "000";
    const char* cancelado = "N";
    // Venda writes this to both valor_pis and valor_cofins. At zero the coupon gets neither tax
    // group, whatever cstPis says.
    double valorPis = 0.65;
    const char* cstPis = "01";
    // The quantity is fixed at 1, so this is the unit price, the line total and the PIS and COFINS
    // base at once.
    double valor = 10;
};

// Also filled by position. The value is what was handed over, before change: cash of 20 with 10 of
// change reaches the coupon as 10.
struct Pagamento {
    int tipo = 0;
    double valor = 10;
    double troco = 0;
    const char* tipoTef = "";
};

// A test usually calls Venda, then PreparaDispositivo if it talks to the device, then GerarSAT and
// the send. Test and device share the temporary folder: Falhas writes the faults the device is to
// show, EstadoSat reads what it has recorded.
class SATTest : public SalesFixture {
protected:
    void SetUp() override
    {
        SalesFixture::SetUp();
        ASSERT_TRUE(m_estadoSat.isValid());
        qputenv("SATSIM_DIR", QFile::encodeName(m_estadoSat.path()));
        Sql(QStringLiteral("delete from dados_tecnicos"));
        Sql(QStringLiteral("insert into dados_tecnicos (id, cnpj) values (1, '16716114000172')"));
        // Row 1 is overwritten if it is already there. The settings test relies on these values:
        // crt 0 becomes RTSimplesNacional, crt_issqn 5 becomes RTISSMEEPP and rateio 'N' becomes
        // irNao.
        Sql(QStringLiteral(
            "update or insert into empresa (id, razao_social, cnpj_cpf, inscricao_rg, "
            "insc_munic, crt, crt_issqn, rateio_issqn) values (1, 'RESTAURANTE', "
            "'14200166000166', '111111111111', '123', 0, 5, 'N') matching (id)"));
        Sql(QStringLiteral("insert into produtos (id, descricao, unidade, codigo_ncm) values "
                           "(%1, 'PRATO', 'UN', '21069090')")
                .arg(kProduto));
        m_acbr = std::make_unique<TDmAcBr>();
        // The global only borrows the object; m_acbr owns it. It has to be set before the lines
        // below, which write through it.
        DmAcBr = m_acbr.get();
        DmAcBr->sCodAtivacao = QStringLiteral("12345678");
        DmAcBr->sSwHAssinatura = QStringLiteral("ASSINATURA-AC");
        // The same text is used in two ways: the coupon's operator line shows it as "Caixa: 001",
        // while the component's NumeroCaixa turns it into the number 1.
        DmTrevolo->PAFECF->gCaixa = QStringLiteral("001");
        DmTrevolo->PAFECF->gNomeOperador = QStringLiteral("MARIA");
        DmTrevolo->PAFECF->gMascaraDec = QStringLiteral("#,##0.00");
        DmTrevolo->sNOME_DLL_SAT = QStringLiteral(PELK_SATSIM_LIB);
        DmTrevolo->sSAT_VERSAO = QStringLiteral("0.07");
        DmTrevolo->sSAT_UTF8 = QStringLiteral("S");
        DmTrevolo->sAMBIENTE_SAT = 1;
    }

    void TearDown() override
    {
        // The global is cleared before the object dies, so that it never points at a destroyed
        // module. The base fixture goes last, in the reverse order of SetUp.
        DmAcBr = nullptr;
        m_acbr.reset();
        qunsetenv("SATSIM_DIR");
        SalesFixture::TearDown();
    }

    TACBrSAT& Sat() { return *DmAcBr->ACBrSAT1; }

    // A saved order with these items and payment lines; its ID.
    int Venda(const QList<Item>& itens, const QList<Pagamento>& pagamentos,
        const QString& cnpjcpf = QString(), int crt = 0)
    {
        // The tax regime is written before AjustaACBrSAT runs at the end of this method, so the
        // component is set up with this order's regime.
        Sql(QStringLiteral("update empresa set crt = %1 where id = 1").arg(crt));
        const int id = GravaPedido();
        Sql(QStringLiteral("update pedido set cnpjcpf = '%1', valor_carga_trib = 1.5 where id = %2")
                .arg(cnpjcpf)
                .arg(id));
        // The counter runs on from items to payments. Order 7 with two items and one payment gets
        // the row IDs 701, 702 and 703. Cancelled items use up a number too, so the stored
        // num_item can have gaps once they are left out.
        int n = 0;
        for (const Item& i : itens) {
            ++n;
            TSQLQuery q;
            q.SetSQLConnection(gConexao);
            // Repeated parameters keep related columns equal: :pValor fills price, total and both
            // bases, :pPis both tax amounts. The ICMS rate and amount are constants and do not
            // follow the item's value.
            q.SQL() << QStringLiteral(
                "insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, "
                "desconto, acrescimo, valor_total, cancelado, num_item, cst, cfop, aliq_icms, "
                "valor_icms, aliq_pis, base_pis, valor_pis, cst_pis, aliq_cofins, base_cofins, "
                "valor_cofins, cst_cofins) values (:pID, :pPed, :pProd, 'PRATO', 1, :pValor, 0, 0, "
                ":pValor, :pCanc, :pNum, :pCst, '5102', 18, 1.8, 0.65, :pValor, :pPis, :pCstPis, "
                "3, :pValor, :pPis, :pCstPis)");
            q.ParamByName(QStringLiteral("pID"))->SetAsInteger(id * 100 + n);
            q.ParamByName(QStringLiteral("pPed"))->SetAsInteger(id);
            q.ParamByName(QStringLiteral("pProd"))->SetAsInteger(kProduto);
            q.ParamByName(QStringLiteral("pValor"))->SetAsFloat(i.valor);
            q.ParamByName(QStringLiteral("pCanc"))->SetAsString(QLatin1String(i.cancelado));
            q.ParamByName(QStringLiteral("pNum"))->SetAsInteger(n);
            q.ParamByName(QStringLiteral("pCst"))->SetAsString(QLatin1String(i.cst));
            q.ParamByName(QStringLiteral("pPis"))->SetAsFloat(i.valorPis);
            q.ParamByName(QStringLiteral("pCstPis"))->SetAsString(QLatin1String(i.cstPis));
            q.ExecSQL();
        }
        for (const Pagamento& p : pagamentos) {
            ++n;
            TSQLQuery q;
            q.SetSQLConnection(gConexao);
            // The payment form is 1 on each line, so tipo_documento and tipo_tef alone tell one
            // kind of payment from another.
            q.SQL() << QStringLiteral(
                "insert into pedido_formapag (id, idpedido, id_formapag_cupom, valor, troco, "
                "tipo_documento, tipo_tef) values (:pID, :pPed, 1, :pValor, :pTroco, :pTipo, "
                ":pTef)");
            q.ParamByName(QStringLiteral("pID"))->SetAsInteger(id * 100 + n);
            q.ParamByName(QStringLiteral("pPed"))->SetAsInteger(id);
            q.ParamByName(QStringLiteral("pValor"))->SetAsFloat(p.valor);
            q.ParamByName(QStringLiteral("pTroco"))->SetAsFloat(p.troco);
            q.ParamByName(QStringLiteral("pTipo"))->SetAsInteger(p.tipo);
            q.ParamByName(QStringLiteral("pTef"))->SetAsString(QLatin1String(p.tipoTef));
            q.ExecSQL();
        }
        DmTrevolo->AjustaACBrSAT();
        return id;
    }

    // WriteOnly truncates the file, so each call replaces the earlier faults and an empty object
    // clears them. The file is closed on return, before the device is next called.
    void Falhas(const QJsonObject& falhas)
    {
        QFile f(QDir(m_estadoSat.path()).filePath(QStringLiteral("falhas.json")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(falhas).toJson());
    }

    // A state file that is missing or is not JSON gives an empty object, so a check that a key is
    // absent also passes when nothing was ever recorded.
    QJsonObject EstadoSat() const
    {
        QFile f(QDir(m_estadoSat.path()).filePath(QStringLiteral("satsim.json")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    // Activation and the software house's signature on the simulated device.
    void PreparaDispositivo()
    {
        // The answer is a line of fields split by '|', and section 1 is the second:
        // "123456|04000|..." gives "04000". The component must have been set up first, by Venda or
        // AjustaACBrSAT.
        ASSERT_EQ(Sat()
                      .AtivarSAT(1, QStringLiteral("14200166000166"), 35)
                      .section(QLatin1Char('|'), 1, 1),
            QStringLiteral("04000"));
        Sat().AssociarAssinatura(QStringLiteral("16716114000172"), "ASSINATURA-AC");
        ASSERT_EQ(Sat().Resposta().codigoDeRetorno, 13000);
    }

    // xmlsec1's verdict on a coupon the device signed, its own certificate trusted.
    bool AssinaturaConfere(const QByteArray& xml, QByteArray* saida = nullptr)
    {
        const QString arquivo = QDir(m_estadoSat.path()).filePath(QStringLiteral("cfe.xml"));
        QFile f(arquivo);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(xml);
        // Closed before xmlsec1 starts, so that the other process finds all the bytes on disk.
        f.close();
        QProcess xmlsec;
        // Without a DTD an attribute called Id is plain text to the parser. The --id-attr option
        // declares it for infCFe, so that the signature's "#CFe..." reference can be resolved.
        xmlsec.start(QStringLiteral("xmlsec1"),
            { QStringLiteral("--verify"), QStringLiteral("--trusted-pem"),
                QDir(m_estadoSat.path()).filePath(QStringLiteral("certificado_sat.pem")),
                QStringLiteral("--id-attr:Id"), QStringLiteral("infCFe"), arquivo });
        EXPECT_TRUE(xmlsec.waitForFinished(60000)) << xmlsec.errorString().toStdString();
        if (saida)
            *saida = xmlsec.readAllStandardError();
        // Both are checked, since the exit code means nothing after a crash.
        return xmlsec.exitStatus() == QProcess::NormalExit && xmlsec.exitCode() == 0;
    }

    // Weights run 2 to 9 from the right and start over. For "123" the sum is 3*2 + 2*3 + 1*4 = 16,
    // the remainder 5 and the digit 6. Remainders 0 and 1 would give 11 and 10, which are not
    // single digits, so they become 0.
    static int DigitoModulo11(const QString& numeros)
    {
        int soma = 0, peso = 2;
        for (int i = numeros.size() - 1; i >= 0; --i) {
            soma += numeros.at(i).digitValue() * peso;
            peso = peso == 9 ? 2 : peso + 1;
        }
        return soma % 11 < 2 ? 0 : 11 - soma % 11;
    }

    // Each test has its own fixture object and so its own folder: the device starts out
    // unactivated and without faults, and the folder is deleted with the fixture.
    QTemporaryDir m_estadoSat;
    std::unique_ptr<TDmAcBr> m_acbr;
};
