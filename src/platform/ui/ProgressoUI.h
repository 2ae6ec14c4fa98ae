// The progress caption and bar of the data modules shown on a label and a progress
// bar of a window (which own the widgets).
#pragma once

#include "rtl/Progresso.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>

class TLegendaLabel : public TLegenda {
public:
    explicit TLegendaLabel(QLabel* label)
        : m_label(label)
    {
    }
    void SetCaption(const QString& texto) override
    {
        if (m_label)
            m_label->setText(texto);
    }

private:
    QPointer<QLabel> m_label;
};

class TBarraProgressoQt : public TBarraProgresso {
public:
    explicit TBarraProgressoQt(QProgressBar* barra)
        : m_barra(barra)
    {
    }
    void SetMax(int valor) override
    {
        if (m_barra)
            m_barra->setMaximum(valor);
    }
    void SetPosition(int valor) override
    {
        if (m_barra)
            m_barra->setValue(valor);
    }

private:
    QPointer<QProgressBar> m_barra;
};
