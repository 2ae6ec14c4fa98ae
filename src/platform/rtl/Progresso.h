// What a long operation of the data modules reports its progress on, without
// knowing the widgets: a caption and a bar with a maximum and a position.
#pragma once

#include <QString>

class TLegenda {
public:
    virtual ~TLegenda() = default;
    virtual void SetCaption(const QString& texto) = 0;
};

class TBarraProgresso {
public:
    virtual ~TBarraProgresso() = default;
    virtual void SetMax(int valor) = 0;
    virtual void SetPosition(int valor) = 0;
};
