// The progress caption and bar of the data modules shown on a label and a progress
// bar of a window (which owns the widgets; once they are gone nothing is shown).
#pragma once

#include "rtl/Progresso.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>

class TLegendaLabel : public TLegenda {
public:
    explicit TLegendaLabel(QLabel* label);
    void SetCaption(const QString& texto) override;

private:
    QPointer<QLabel> m_label;
};

class TBarraProgressoQt : public TBarraProgresso {
public:
    explicit TBarraProgressoQt(QProgressBar* barra);
    void SetMax(int valor) override;
    void SetPosition(int valor) override;

private:
    QPointer<QProgressBar> m_barra;
};
