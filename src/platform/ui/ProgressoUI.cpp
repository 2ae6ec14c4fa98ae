// The progress caption and bar of the data modules shown on a label and a progress
// bar of a window (which owns the widgets; once they are gone nothing is shown).
#include "ui/ProgressoUI.h"

TLegendaLabel::TLegendaLabel(QLabel* label)
    : m_label(label)
{
}

void TLegendaLabel::SetCaption(const QString& texto)
{
    if (m_label)
        m_label->setText(texto);
}

TBarraProgressoQt::TBarraProgressoQt(QProgressBar* barra)
    : m_barra(barra)
{
}

void TBarraProgressoQt::SetMax(int valor)
{
    if (m_barra)
        m_barra->setMaximum(valor);
}

void TBarraProgressoQt::SetPosition(int valor)
{
    if (m_barra)
        m_barra->setValue(valor);
}
