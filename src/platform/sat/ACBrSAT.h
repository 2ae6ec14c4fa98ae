// The SAT CF-e component: its design-time settings and the two requests it makes
// to its owner (activation code, software-house signature) as 8-bit text.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

enum class TACBrSATAmbiente { taProducao, taHomologacao };
enum class TACBrSATRegTributario { RTSimplesNacional, RTRegimeNormal };
enum class TACBrSATRegTribISSQN { RTISSNenhum, RTISSMicroempresaMunicipal };
enum class TACBrSATIndRatISSQN { irSim, irNao };
enum class TACBrSATTipoInterface { infETHE, infWIFI };
enum class TACBrSATSeguranca { segNenhuma, segWEP, segWPA };
enum class TACBrSATTipoLan { lanDHCP, lanIPFIX };

class TACBrSAT {
public:
    TACBrSAT() = default;
    TACBrSAT(const TACBrSAT&) = delete;
    TACBrSAT& operator=(const TACBrSAT&) = delete;

    QString NomeDLL() const { return m_nomeDLL; }
    void SetNomeDLL(const QString& value) { m_nomeDLL = value; }
    double VersaoDadosEnt() const { return m_versaoDadosEnt; }
    void SetVersaoDadosEnt(double value) { m_versaoDadosEnt = value; }
    int NumeroCaixa() const { return m_numeroCaixa; }
    void SetNumeroCaixa(int value) { m_numeroCaixa = value; }
    TACBrSATAmbiente Ambiente() const { return m_ambiente; }
    void SetAmbiente(TACBrSATAmbiente value) { m_ambiente = value; }
    TACBrSATRegTributario RegTributario() const { return m_regTributario; }
    void SetRegTributario(TACBrSATRegTributario value) { m_regTributario = value; }
    TACBrSATRegTribISSQN RegTribISSQN() const { return m_regTribISSQN; }
    void SetRegTribISSQN(TACBrSATRegTribISSQN value) { m_regTribISSQN = value; }
    TACBrSATIndRatISSQN IndRatISSQN() const { return m_indRatISSQN; }
    void SetIndRatISSQN(TACBrSATIndRatISSQN value) { m_indRatISSQN = value; }
    bool EhUTF8() const { return m_ehUTF8; }
    void SetEhUTF8(bool value) { m_ehUTF8 = value; }
    int PaginaDeCodigo() const { return m_paginaDeCodigo; }
    void SetPaginaDeCodigo(int value) { m_paginaDeCodigo = value; }
    QString PrefixoArqCFe() const { return m_prefixoArqCFe; }
    void SetPrefixoArqCFe(const QString& value) { m_prefixoArqCFe = value; }
    QString PrefixoArqCFeCanc() const { return m_prefixoArqCFeCanc; }
    void SetPrefixoArqCFeCanc(const QString& value) { m_prefixoArqCFeCanc = value; }
    TACBrSATTipoInterface RedeTipoInter() const { return m_redeTipoInter; }
    void SetRedeTipoInter(TACBrSATTipoInterface value) { m_redeTipoInter = value; }
    TACBrSATSeguranca RedeSeg() const { return m_redeSeg; }
    void SetRedeSeg(TACBrSATSeguranca value) { m_redeSeg = value; }
    TACBrSATTipoLan RedeTipoLan() const { return m_redeTipoLan; }
    void SetRedeTipoLan(TACBrSATTipoLan value) { m_redeTipoLan = value; }
    int RedeProxy() const { return m_redeProxy; }
    void SetRedeProxy(int value) { m_redeProxy = value; }
    std::function<void(QByteArray& valor)> OnGetcodigoDeAtivacao;
    std::function<void(QByteArray& valor)> OnGetsignAC;

private:
    QString m_nomeDLL;
    double m_versaoDadosEnt = 0.0;
    int m_numeroCaixa = 0;
    TACBrSATAmbiente m_ambiente = TACBrSATAmbiente::taProducao;
    TACBrSATRegTributario m_regTributario = TACBrSATRegTributario::RTRegimeNormal;
    TACBrSATRegTribISSQN m_regTribISSQN = TACBrSATRegTribISSQN::RTISSNenhum;
    TACBrSATIndRatISSQN m_indRatISSQN = TACBrSATIndRatISSQN::irNao;
    bool m_ehUTF8 = false;
    int m_paginaDeCodigo = 0;
    QString m_prefixoArqCFe;
    QString m_prefixoArqCFeCanc;
    TACBrSATTipoInterface m_redeTipoInter = TACBrSATTipoInterface::infETHE;
    TACBrSATSeguranca m_redeSeg = TACBrSATSeguranca::segNenhuma;
    TACBrSATTipoLan m_redeTipoLan = TACBrSATTipoLan::lanDHCP;
    int m_redeProxy = 0;
};
