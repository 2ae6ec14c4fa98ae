// The suite's shared data module: life cycle of the module and the general registers
// (accountant, technical data, tax codes, countries, activities, card brands, agenda).
#include "data/uDmTrevolo.h"

TDmTrevolo* DmTrevolo = nullptr;
QString gImpressoraCupom;

namespace {

template <class T> std::unique_ptr<T> Componente(const char* nome)
{
    auto componente = std::make_unique<T>();
    componente->setObjectName(QLatin1String(nome));
    return componente;
}

} // namespace

#define PELK_COMPONENTE(T, nome) nome(Componente<T>(#nome))

TDmTrevolo::TDmTrevolo()
    : PELK_COMPONENTE(TSQLQuery, QryEmpresa)
    , PELK_COMPONENTE(TDataSetProvider, DspEmpresa)
    , PELK_COMPONENTE(TClientDataSet, CdsEmpresa)
    , PELK_COMPONENTE(TSQLQuery, QryConfig)
    , PELK_COMPONENTE(TDataSetProvider, DspConfig)
    , PELK_COMPONENTE(TClientDataSet, CdsConfig)
    , PELK_COMPONENTE(TSQLQuery, QryContador)
    , PELK_COMPONENTE(TDataSetProvider, DspContador)
    , PELK_COMPONENTE(TClientDataSet, CdsContador)
    , PELK_COMPONENTE(TSQLQuery, QryDadosTecnicos)
    , PELK_COMPONENTE(TDataSetProvider, DspDadosTecnicos)
    , PELK_COMPONENTE(TClientDataSet, CdsDadosTecnicos)
    , PELK_COMPONENTE(TSQLQuery, QryCST)
    , PELK_COMPONENTE(TDataSetProvider, DspCST)
    , PELK_COMPONENTE(TClientDataSet, CdsCST)
    , PELK_COMPONENTE(TSQLQuery, QryCSOSN)
    , PELK_COMPONENTE(TDataSetProvider, DspCSOSN)
    , PELK_COMPONENTE(TClientDataSet, CdsCSOSN)
    , PELK_COMPONENTE(TSQLQuery, QryCFOP)
    , PELK_COMPONENTE(TDataSetProvider, DspCFOP)
    , PELK_COMPONENTE(TClientDataSet, CdsCFOP)
    , PELK_COMPONENTE(TSQLQuery, QryPais)
    , PELK_COMPONENTE(TDataSetProvider, DspPais)
    , PELK_COMPONENTE(TClientDataSet, CdsPais)
    , PELK_COMPONENTE(TSQLQuery, QryCNAE)
    , PELK_COMPONENTE(TDataSetProvider, DspCNAE)
    , PELK_COMPONENTE(TClientDataSet, CdsCNAE)
    , PELK_COMPONENTE(TSQLQuery, QryBandeiras)
    , PELK_COMPONENTE(TDataSetProvider, DspBandeiras)
    , PELK_COMPONENTE(TClientDataSet, CdsBandeiras)
    , PELK_COMPONENTE(TSQLQuery, QryAgenda)
    , PELK_COMPONENTE(TDataSetProvider, DspAgenda)
    , PELK_COMPONENTE(TClientDataSet, CdsAgenda)
    , PELK_COMPONENTE(TSQLQuery, QryConsulta)
    , PELK_COMPONENTE(TDataSetProvider, DspConsulta)
    , PELK_COMPONENTE(TClientDataSet, CdsConsulta)
    , PELK_COMPONENTE(TSQLQuery, QryControleDoc)
    , PELK_COMPONENTE(TDataSetProvider, DspControleDoc)
    , PELK_COMPONENTE(TClientDataSet, CdsControleDoc)
{
}

#undef PELK_COMPONENTE

TDmTrevolo::~TDmTrevolo() = default;
