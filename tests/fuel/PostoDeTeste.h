// The rows of a fuel station whose registers run as processes of their own (posto_terminal):
// one gasoline behind two nozzles, sold on coupons paid in cash.
#pragma once

#include "support/ConsultaSql.h"

#include <QLatin1String>
#include <QString>

// Empties the sale, printer, register and station tables and writes company 1 (AUTO POSTO
// ESTRADA LTDA, MG), its settings (coupon sales of kind 10, consumer 1, cash form 3),
// gasoline (product 503, 5,899 a litre) in tank 1 behind nozzles 01 and 02 of pump 1, at
// that price; the order and fueling sequences stand at 1000.
inline void PostoDeGasolina()
{
    for (const char* tabela :
        { "pedido_itens", "pedido", "pedido_formapag", "pedido_composicao_item", "classificacao",
            "produtos", "produto_aliquota", "estoque", "movimento_est", "ncm", "config", "empresa",
            "contato", "forma_pagto", "controledocecf", "registro60a", "registro60m", "caixa",
            "caixa_mov", "contas", "abastecimentos", "abast_pendente", "bicos_abastec",
            "bombas_abastec", "tanques_abastec" })
        Sql(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
    for (const char* gerador : { "PEDIDO_ID", "ABASTECIMENTOS_ID" })
        Sql(QStringLiteral("set generator %1 to 1000").arg(QLatin1String(gerador)));
    Sql(QStringLiteral(
        "insert into empresa (id, razao_social, endereco, numero, bairro, cidade, uf, "
        "cnpj_cpf, inscricao_rg) values (1, 'AUTO POSTO ESTRADA LTDA', 'RODOVIA BR 040', "
        "'1500', 'CENTRO', 'BELO HORIZONTE', 'MG', '12.345.678/0001-95', '0623079040081')"));
    Sql(QStringLiteral("insert into config (id_empresa, tipodoc_padrao, cliente_padrao, "
                       "vendedor_padrao, classifica_padrao, classifica_nfce, formapag_padrao) "
                       "values (1, 4, 1, 2, 10, 10, 3)"));
    Sql(QStringLiteral("insert into classificacao (id, descricao, tipo, tipo_movimento, "
                       "modelo, devolucao, apropriar_icms_ap, natop, exibe_lista) values "
                       "(10, 'VENDA CUPOM', 1, 1, '2D', '', 'N', 'VENDA', 'S')"));
    Sql(QStringLiteral("insert into contato (id, nome) values (1, 'CONSUMIDOR')"));
    Sql(QStringLiteral("insert into forma_pagto (id, descricao, tipo_pagto, tipo_documento, "
                       "gerar_conta, movimeno_caixa, forma_pagto, quant_pagtos) values (3, "
                       "'DINHEIRO', 0, 0, 'N', 'S', '0', 1)"));
    Sql(QStringLiteral("insert into ncm (codigo, excecao, aliq_nacional, aliq_estadual, "
                       "aliq_municipal) values ('27101259', 0, 10, 20, 0)"));
    Sql(QStringLiteral("insert into produtos (id, descricao, unidade, codigo_ncm, "
                       "excecao_ncm, ean13, estoque, preco_compra, preco_venda, tributacao, "
                       "aliquota_icms, cst_interno, cfop_interno, a_granel, fracionado, "
                       "combustivel) values (503, 'GASOLINA COMUM', 'LT', '27101259', 0, "
                       "'7890000000503', 5000, 1, 5.899, 1, 0, '060', '5656', 'N', 'S', "
                       "'S')"));
    Sql(QStringLiteral("insert into tanques_abastec (id, tanque_numero, id_produto) values "
                       "(1, 1, 503)"));
    Sql(QStringLiteral("insert into bombas_abastec (id, bomba_numero) values (1, 1)"));
    for (const int bico : { 1, 2 })
        Sql(QStringLiteral("insert into bicos_abastec (id, id_tanque, id_bomba, "
                           "bico_concentrador, preco, encerrante, ativo) values (%1, 1, 1, "
                           "'0%1', 5.899, 0, 'S')")
                .arg(bico));
}

// Fueling `id` of gasoline, pending (status 1): `litros` at nozzle `bico` ("01") on
// 14/03/2026 at `hora` ("08:00:00"), its totalizer then at `encerrante`, worth
// litros x 5,899 to the cent.
inline void AbastecimentoPendente(
    int id, const char* bico, const char* hora, double encerrante, double litros)
{
    Sql(QStringLiteral("insert into abastecimentos (id, num_bico, data, hora, encerrante, "
                       "litros, preco_unit, valor_total, status_abastec, idproduto, "
                       "data_abast, hora_abastec, remanecente, automatico) values (%1, "
                       "'%2', '2026-03-14', '1899-12-30 %3', %4, %5, 5.899, %6, 1, "
                       "503, '2026-03-14', '1899-12-30 %3', 'N', 'N')")
            .arg(id)
            .arg(QLatin1String(bico))
            .arg(QLatin1String(hora))
            .arg(encerrante, 0, 'f', 3)
            .arg(litros, 0, 'f', 3)
            .arg(litros * 5.899, 0, 'f', 2));
}
