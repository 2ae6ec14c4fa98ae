// How every command of the fiscal printer component reaches the printer; shared by the
// component's source files.
#pragma once

#include "ecf/ACBrECF.h"
#include "ecf/ECFVirtual.h"

template <typename F> auto TACBrECF::Comando(const QString& nome, F&& executa)
{
    if (!m_ativo || !m_virtual)
        throw EACBrECFNaoInicializado(QStringLiteral("Componente ECF não está ativo"));
    Registra(nome);
    const TACBrECFEstado anterior = m_virtual->Dados().Estado;
    SetAguardando(true);
    // The command's own error is what the caller gets: a log that cannot take the line
    // saying so does not replace it.
    const auto registraErro = [this](const QString& mensagem) {
        try {
            Registra(QStringLiteral("Erro: ") + mensagem);
        } catch (const EACBrECFErro&) {
        }
    };
    struct FimEspera {
        TACBrECF* ecf;
        ~FimEspera() { ecf->SetAguardando(false); }
    } fimEspera { this };
    try {
        m_virtual->Executa(nome);
        auto resultado = executa(*m_virtual);
        m_virtual->Responde(nome);
        const TACBrECFEstado atual = m_virtual->Dados().Estado;
        if (atual != anterior && OnChangeEstado)
            OnChangeEstado(anterior, atual);
        return resultado;
    } catch (const EACBrECFSemPapel& erro) {
        registraErro(erro.Message());
        if (OnErrorSemPapel)
            OnErrorSemPapel();
        throw;
    } catch (const EACBrECFErro& erro) {
        registraErro(erro.Message());
        throw;
    }
}
