// The Sintegra file component: validator version and optional records. The
// Sintegra feeder adds the record lists.
#pragma once

enum class TVersaoValidador { vv523, vv524 };

class TACBrSintegra {
public:
    TACBrSintegra() = default;
    TACBrSintegra(const TACBrSintegra&) = delete;
    TACBrSintegra& operator=(const TACBrSintegra&) = delete;

    TVersaoValidador VersaoValidador() const { return m_versaoValidador; }
    void SetVersaoValidador(TVersaoValidador value) { m_versaoValidador = value; }
    bool InformaRegistro88() const { return m_informaRegistro88; }
    void SetInformaRegistro88(bool value) { m_informaRegistro88 = value; }
    bool InformaSapiMG() const { return m_informaSapiMG; }
    void SetInformaSapiMG(bool value) { m_informaSapiMG = value; }

private:
    TVersaoValidador m_versaoValidador = TVersaoValidador::vv523;
    bool m_informaRegistro88 = true;
    bool m_informaSapiMG = true;
};
