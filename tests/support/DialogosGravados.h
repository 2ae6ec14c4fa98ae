// The dialog service of a test that lets the code say what it will, for the runs whose
// texts come from the database engine or the system and are looked at afterwards (where
// every box is known in advance, ScriptedDialogs checks them step by step).
#pragma once

#include "rtl/Dialogs.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <gtest/gtest.h>
#include <vector>

// Installs itself as the dialog service while it lives and puts the previous one back.
// Every box is answered with OK and kept; an input box is kept (kind InputQuery, its
// prompt as the text) and cancelled; an open-file dialog takes the next name queued in
// `arquivos`, and one with none queued fails the test and is cancelled.
class DialogosGravados : public IDialogService {
public:
    DialogosGravados() = default;
    DialogosGravados(const DialogosGravados&) = delete;
    DialogosGravados& operator=(const DialogosGravados&) = delete;

    int Show(const TDialogRequest& request) override
    {
        pedidos.push_back(request);
        textos << request.text;
        return mrOk;
    }
    bool Input(const QString& caption, const QString& prompt, QString&) override
    {
        TDialogRequest pedido;
        pedido.kind = TDialogRequest::Kind::InputQuery;
        pedido.caption = caption;
        pedido.text = prompt;
        pedido.type = TMsgDlgType::mtCustom;
        pedido.buttons = mbOK | mbCancel;
        pedidos.push_back(pedido);
        textos << prompt;
        return false;
    }
    bool OpenFile(const TOpenDialogRequest&, QString& fileName) override
    {
        if (arquivos.empty()) {
            ADD_FAILURE() << "no file dialog expected";
            return false;
        }
        fileName = arquivos.front();
        arquivos.pop_front();
        return true;
    }

    // Forgets what was asked so far.
    void Limpa()
    {
        pedidos.clear();
        textos.clear();
    }

    // Everything asked for, in order, and the text (or prompt) of each.
    std::vector<TDialogRequest> pedidos;
    QStringList textos;
    // The names the next open-file dialogs choose.
    std::deque<QString> arquivos;

private:
    TDialogServiceGuard m_instala { this };
};
