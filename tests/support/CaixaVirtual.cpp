// The cash register of a test's child terminal.
#include "support/CaixaVirtual.h"

#include "data/uDMClientes.h"
#include "data/uDmAuxiliar.h"
#include "data/uDmProdutos.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "ecf/ECFVirtual.h"
#include "fiscal/uDmAcBr.h"
#include "fiscal/uFuncoesPAFECF.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"

#include <QFile>

namespace {

// Prepares a register mostly through shared state: the constructor sets globals, switches DmAcBr's
// printer component to the virtual model and publishes three modules it owns through global
// pointers. DmAcBr and the PAFECF of `dm` must therefore exist first. Instala replaces the
// printer's data and the settings file, then repeats serial and point of sale in PAFECF; a later
// constructor takes the serial from the printer and the point of sale from the file.
constexpr int kModeloVirtual = static_cast<int>(TACBrECFModelo::ecfECFVirtual);

} // namespace

CaixaVirtual::CaixaVirtual(TDmTrevolo& dm)
    : m_dm(dm)
{
    gIDEmpresa = 1;
    gNumPedSeq = QStringLiteral("S");
    gEmiteNFCe = 0;
    gEstoqueNegativo = QStringLiteral("S");
    gPermitirValorNegativo = QStringLiteral("S");
    gAtualizarPreco = QStringLiteral("N");
    TACBrECF& ecf = *DmAcBr->ACBrECF1;
    ecf.SetModelo(TACBrECFModelo::ecfECFVirtual);
    ecf.Ativar();
    m_aux = std::make_unique<TDmAuxiliar>();
    DmAuxiliar = m_aux.get();
    m_clientes = std::make_unique<TDmClientes>();
    DmClientes = m_clientes.get();
    m_produtos = std::make_unique<TDmProdutos>();
    DmProdutos = m_produtos.get();
    TFuncoesPAF& paf = *dm.PAFECF;
    paf.gCaixa
        = TIniFile(ExePath(QStringLiteral("ArqVerifica.ini")))
              .ReadString(QStringLiteral("PAFECF"), QStringLiteral("CAIXA"), QStringLiteral("001"));
    paf.gSerial = ecf.ECFVirtual()->Dados().NumSerie;
    paf.gDecimais = 2;
    paf.gModeloECF = kModeloVirtual;
    paf.gPosto = false;
    paf.gDINHEIRO = QStringLiteral("01");
    dm.FechamentoMesa = false;
    dm.Dados_Config(1);
    dm.Dados_Empresa(1);
}

CaixaVirtual::~CaixaVirtual()
{
    // The members are destroyed only after this body, so the globals are null before the modules
    // they point to go away.
    DmProdutos = nullptr;
    DmClientes = nullptr;
    DmAuxiliar = nullptr;
}

void CaixaVirtual::Instala(const QString& serial, const QString& caixa)
{
    TECFVirtual& ecf = Impressora();
    // A copy: the new serial and rates reach the printer only through SetDados, and the fields not
    // set here keep their values.
    TECFVirtualDados dados = ecf.Dados();
    dados.NumSerie = serial;
    dados.Aliquotas = {
        { QStringLiteral("01"), Currency::FromInt(18), QStringLiteral("T"), Currency() },
        { QStringLiteral("02"), Currency::FromInt(7), QStringLiteral("T"), Currency() },
    };
    ecf.SetDados(dados);
    GravaArqVerificaInicial();
    m_dm.PAFECF->gSerial = serial;
    m_dm.PAFECF->gCaixa = caixa;
    m_dm.PAFECF->GravaArqINI(serial, QStringLiteral("0,00"), QString(), kModeloVirtual);
}

TECFVirtual& CaixaVirtual::Impressora()
{
    return *DmAcBr->ACBrECF1->ECFVirtual();
}

void CaixaVirtual::GravaArqVerificaInicial()
{
    QFile ini(ExePath(QStringLiteral("ArqVerifica.ini")));
    // WriteOnly truncates, so a CAIXA written earlier is lost and the constructor would read 001;
    // hence Instala calls this before GravaArqINI.
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[GERAL]\r\nDECIMAIS=2\r\n[TEF]\r\nCER=0\r\n");
}
