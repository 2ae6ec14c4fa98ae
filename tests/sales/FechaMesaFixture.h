// Open tables, orders and a company on this process's copy of the template database, with
// the shared data module, the products and contacts modules, the virtual fiscal printer,
// a spooler capture in place of CUPS, a fake clock, pt-BR formats and a recording dialog
// service.
#pragma once

#include "data/uDMClientes.h"
#include "data/uDmAuxiliar.h"
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "ecf/ECFVirtual.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "print/SpoolerCapture.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"
#include "support/ConsultaSql.h"
#include "support/DatabaseFixture.h"
#include "support/DialogosGravados.h"
#include "support/FakeClock.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Each test starts from known rows and known globals. SetUp empties the tables it lists, seeds a
// company, its settings and a sale class, then builds the modules and points the program's global
// pointers at them. Later steps lean on earlier ones: the printer is reached through the module
// built first, and the settings are loaded from the seeded rows. Tests add tables and items with
// AbreMesa and ItemMesa, act on Dm() and inspect the printer through Virtual(). The globals
// outlive a test, so TearDown puts back or clears them before the base class's own TearDown.
class FechaMesaFixture : public TemplateDatabaseTest {
protected:
    // One serial goes to the virtual printer, to gSerial and to the register's settings file.
    // Changing it in just one of these places would make them disagree.
    static inline const QString kSerieECF = QStringLiteral("BE091010100011250178");
    static inline const QString kImpressora = QStringLiteral("RECIBO");
    // Contacts: the settings' default customer and a named one.
    static constexpr int kClientePadrao = 1;
    // SetUp empties contato and inserts no contact, so a test that needs either customer must add
    // the row itself.
    static constexpr int kClienteJoao = 5;
    static constexpr int kClassVenda = 10;
    static constexpr int kModeloVirtual = static_cast<int>(TACBrECFModelo::ecfECFVirtual);

    void SetUp() override
    {
        TemplateDatabaseTest::SetUp();
        // The temporary folder must exist before SetExeDir points at it, because the settings file
        // below is written there through ExePath.
        ASSERT_TRUE(m_exe.isValid());
        SetExeDir(m_exe.path());
        // Saved before the pt-BR formats replace it, so that TearDown can put the process's own
        // formats back.
        m_formato = FormatSettings;
        FormatSettings = TFormatSettings::PtBR();
        gConexao = Connection();
        gIDEmpresa = 1;
        gNumPedSeq = QStringLiteral("S");
        gEmiteNFCe = 0;
        gEstoqueNegativo = QStringLiteral("S");
        // Lets a sale price fall below the purchase price. A test that expects the refusal sets
        // this to N after SetUp.
        gPermitirValorNegativo = QStringLiteral("S");
        gAtualizarPreco = QStringLiteral("N");
        for (const char* tabela :
            { "pedido_itens", "pedido", "pedido_formapag", "pedido_composicao_item",
                "classificacao", "produtos", "produto_aliquota", "estoque", "ncm", "config",
                "empresa", "contato", "mesas", "mesas_abertas", "mesas_itens", "controledocecf" })
            Sql(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
        // Whatever the template's generators had reached, the next value taken in steps of one is
        // 1001, so ids do not depend on earlier use.
        for (const char* gerador : { "MESAS_ABERTAS_ID", "MESAS_ITENS_ID", "PEDIDO_ID" })
            Sql(QStringLiteral("set generator %1 to 1000").arg(QLatin1String(gerador)));
        // The stray spaces and the punctuation are deliberate input: the PB closing text is
        // expected to show this number as 12345678000195, digits alone.
        Sql(QStringLiteral(
            "insert into empresa (id, razao_social, endereco, numero, bairro, cidade, uf, "
            "cnpj_cpf, inscricao_rg) values (1, 'RESTAURANTE SABOR LTDA', 'RUA DAS FLORES ', "
            "'100', 'CENTRO', 'BELO HORIZONTE ', 'MG', ' 12.345.678/0001-95', '0623079040081 ')"));
        // The second argument fills both %2 places, so the default class and the NFC-e class are
        // both 10, the row inserted next.
        Sql(QStringLiteral("insert into config (id_empresa, tipodoc_padrao, cliente_padrao, "
                           "vendedor_padrao, classifica_padrao, classifica_nfce, formapag_padrao) "
                           "values (1, 4, %1, 2, %2, %2, 3)")
                .arg(kClientePadrao)
                .arg(kClassVenda));
        Sql(QStringLiteral("insert into classificacao (id, descricao, tipo, tipo_movimento, "
                           "modelo, devolucao, apropriar_icms_ap, natop, exibe_lista) values "
                           "(%1, 'VENDA CUPOM', 1, 1, '2D', '', 'N', 'VENDA', 'S')")
                .arg(kClassVenda));
        {
            // The inner block closes the file at its end, so the text is on disk before any module
            // below is built.
            QFile ini(ExePath(QStringLiteral("ArqVerifica.ini")));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write("[GERAL]\r\nDECIMAIS=2\r\n[TEF]\r\nCER=0\r\n");
        }
        m_acbr = std::make_unique<TDmAcBr>();
        DmAcBr = m_acbr.get();
        // The model is chosen before activation and before Virtual() is first used, since
        // Virtual() asks this same component for its virtual printer.
        Ecf().SetModelo(TACBrECFModelo::ecfECFVirtual);
        Ecf().Ativar();
        // This is a copy: the serial and rates set on it reach the printer only through SetDados,
        // and the other fields keep the values they had.
        TECFVirtualDados dados = Virtual().Dados();
        dados.NumSerie = kSerieECF;
        dados.Aliquotas = {
            { QStringLiteral("01"), Currency::FromInt(18), QStringLiteral("T"), Currency() },
            { QStringLiteral("02"), Currency::FromInt(7), QStringLiteral("T"), Currency() },
        };
        Virtual().SetDados(dados);
        m_aux = std::make_unique<TDmAuxiliar>();
        DmAuxiliar = m_aux.get();
        m_trevolo = std::make_unique<TDmTrevolo>();
        DmTrevolo = m_trevolo.get();
        // The register number shows up in results: orders are expected with caixa 001 and the
        // table check line with ECF: 001.
        Dm().PAFECF->gCaixa = QStringLiteral("001");
        Dm().PAFECF->gSerial = kSerieECF;
        Dm().PAFECF->gDecimais = 2;
        Dm().PAFECF->gModeloECF = kModeloVirtual;
        Dm().PAFECF->gPosto = false;
        Dm().PAFECF->gDINHEIRO = QStringLiteral("01"); // the printer's cash form
        // The cash register's settings file as its set-up leaves it (this printer's serial
        // and grand total), so the printer checks before a coupon pass.
        Dm().PAFECF->GravaArqINI(kSerieECF, QStringLiteral("0,00"), QString(), kModeloVirtual);
        Dm().FechamentoMesa = false;
        // The printer's identity and grand total as the last run left them would not
        // match this new printer.
        gDadosECF = TDadosECF();
        gAbastecimento = TAbastecimento();
        gClienteCupom = TClienteCupom();
        gDataECF = TDateTime();
        gHoraECF = TDateTime();
        m_clientes = std::make_unique<TDmClientes>();
        DmClientes = m_clientes.get();
        m_produtos = std::make_unique<TDmProdutos>();
        DmProdutos = m_produtos.get();
        // Loads the rows seeded above into the module. A test that later changes empresa must call
        // Dados_Empresa again, as the closing text test does for each state.
        ASSERT_TRUE(Dm().Dados_Config(1));
        ASSERT_TRUE(Dm().Dados_Empresa(1));
        m_impressoraAntes = gImpressoraCupom;
        gImpressoraCupom = kImpressora;
        m_spooler = std::make_unique<TSpoolerCapture>();
        m_spooler->AddPrinter(kImpressora);
    }

    // Undoes SetUp roughly in reverse. Each global pointer is cleared before its module is
    // destroyed, so it never points at a deleted object.
    void TearDown() override
    {
        gClienteCupom = TClienteCupom();
        gDadosECF = TDadosECF();
        gAbastecimento = TAbastecimento();
        m_spooler.reset();
        gImpressoraCupom = m_impressoraAntes;
        DmProdutos = nullptr;
        m_produtos.reset();
        DmClientes = nullptr;
        m_clientes.reset();
        DmTrevolo = nullptr;
        m_trevolo.reset();
        DmAuxiliar = nullptr;
        m_aux.reset();
        DmAcBr = nullptr;
        m_acbr.reset();
        gConexao = nullptr;
        gIDEmpresa = 0;
        gNumPedSeq.clear();
        gEmiteNFCe = 0;
        gEstoqueNegativo.clear();
        gPermitirValorNegativo.clear();
        gAtualizarPreco.clear();
        FormatSettings = m_formato;
        SetExeDir(QString());
        TemplateDatabaseTest::TearDown();
    }

    // Valid only between SetUp and TearDown, as the module does not exist outside them. The same
    // holds for the two accessors below.
    TDmTrevolo& Dm() { return *m_trevolo; }
    TACBrECF& Ecf() { return *m_acbr->ACBrECF1; }
    TECFVirtual& Virtual() { return *Ecf().ECFVirtual(); }

    // Table `numero` (of mesas) opened as opening `id` on 14/03/2026 at 19:45 with the
    // given total, check counter and COO.
    static void AbreMesa(int id, int mesa, const char* numero, double valor, int cer = 0,
        int coo = 0, const char* data = "2026-03-14")
    {
        // Matching on id lets a table be opened more than once: the second call updates its row
        // instead of adding a duplicate.
        Sql(QStringLiteral("update or insert into mesas (id, numero_mesa, descricao) values "
                           "(%1, '%2', 'MESA %2') matching (id)")
                .arg(mesa)
                .arg(QLatin1String(numero)));
        // The time is stored on 30/12/1899, day zero of TDateTime, and orders are expected to
        // carry it over as 30/12/1899 19:45:10. Status 0 is an open table; a closing that sells
        // ends at 3.
        Sql(QStringLiteral("insert into mesas_abertas (id, id_mesa, data, hora, valor, "
                           "cer_conferencia, status, numero_mesa, coo) values (%1, %2, '%3', "
                           "'1899-12-30 19:45:10', %4, %5, 0, '%6', %7)")
                .arg(id)
                .arg(mesa)
                .arg(QLatin1String(data))
                .arg(valor, 0, 'f', 2)
                .arg(cer)
                .arg(QLatin1String(numero))
                .arg(coo));
    }

    // An item of opening `abertura`; `origem` is the table it was moved from, if any.
    static void ItemMesa(int id, int abertura, int produto, const char* descricao, double quant,
        double preco, const char* cancelado = "N", const char* origem = nullptr)
    {
        // Here id_mesa holds the opening's id, not the table's. The total is computed, so 0.35 at
        // 40 is stored as 14.00. With an origin such as 3, the origin id is always 900 and the
        // number is '3'; without one, both columns are null.
        Sql(QStringLiteral("insert into mesas_itens (id, id_mesa, id_produto, quant, preco_unit, "
                           "preco_total, cancelado, id_mesa_origem, descricao, numero_mesa_orig) "
                           "values (%1, %2, %3, %4, %5, %6, '%7', %8, '%9', %10)")
                .arg(id)
                .arg(abertura)
                .arg(produto)
                .arg(quant, 0, 'f', 3)
                .arg(preco, 0, 'f', 2)
                .arg(quant * preco, 0, 'f', 2)
                .arg(QLatin1String(cancelado))
                .arg(origem ? QStringLiteral("900") : QStringLiteral("null"))
                .arg(QString::fromUtf8(descricao))
                .arg(origem ? QStringLiteral("'%1'").arg(QLatin1String(origem))
                            : QStringLiteral("null")));
    }

    // Set the same evening as AbreMesa's default date, a little over two hours after its opening
    // time.
    FakeClock m_relogio { QDate(2026, 3, 14), QTime(22, 5, 30) };
    DialogosGravados m_dialogos;
    // In place of CUPS; a test that prints through CUPS drops it.
    std::unique_ptr<TSpoolerCapture> m_spooler;

private:
    QTemporaryDir m_exe;
    TFormatSettings m_formato;
    QString m_impressoraAntes;
    std::unique_ptr<TDmAcBr> m_acbr;
    std::unique_ptr<TDmAuxiliar> m_aux;
    std::unique_ptr<TDmTrevolo> m_trevolo;
    std::unique_ptr<TDmClientes> m_clientes;
    std::unique_ptr<TDmProdutos> m_produtos;
};
