// The invoices, stock and fiscal-printer identity of the busy store's year
// (AnoDeLoja.h) for the EFD benchmarks: participants, the stock of every product,
// purchases with their items and NF-e sales with theirs, and the coupons put on their
// printers with COO counters that run on across the year.
#pragma once

#include "AnoDeLoja.h"

struct TNotasDoAno {
    int participantes = Tamanho(300, 10);
    int compras = Tamanho(2400, 6);
    int itensPorCompra = 10;
    int vendasNFe = Tamanho(6000, 6);
    int itensPorVenda = 5;
};

// Runs after GeraAnoDeLoja with the same year. NF-e sales take order IDs from 1,000,001
// and item IDs from 2,000,001, above the coupons'.
inline void GeraNotasDoAno(
    TSQLConnection* c, const TAnoDeLoja& a = TAnoDeLoja(), const TNotasDoAno& n = TNotasDoAno())
{
    for (const char* tabela :
        { "compras_itens", "compras", "estoque", "contato", "classificacao", "contador" })
        c->ExecuteDirect(QStringLiteral("delete from ") + QLatin1String(tabela));
    const QString inicio = a.inicio.toString(QStringLiteral("yyyy-MM-dd"));
    c->ExecuteDirect(QStringLiteral(
        "insert into classificacao (id, descricao, apropriar_icms_ap) values (1, 'VENDA', 'N')"));
    c->ExecuteDirect(QStringLiteral(
        "insert into contador (id, contabilidade, cpf_contador, crc_contador, email, "
        "cod_municipio) values (1, 'ESCRITORIO', '98765432100', '1SP123456', "
        "'contador@example.com', '3550308')"));
    // Each participant a CNPJ with its check digits: the files refuse any other.
    c->ExecuteDirect(QStringLiteral(
        "execute block as declare p integer = 1; declare doc varchar(14); %2 begin "
        "while (p <= %1) do begin doc = lpad(:p, 8, '0') || '0001'; %3 "
        "insert into contato (id, nome, cnpj_cpf, insc_rg, codcidade, endereco, num_end, "
        "bairro_end, uf_end) values (:p, 'PARTICIPANTE ' || :p, :doc, 'ISENTO', "
        "'3550308', 'RUA ' || :p, :p, 'CENTRO', 'SP'); p = p + 1; end end")
                         .arg(n.participantes)
                         .arg(kVariaveisDigitos, kDigitosCNPJ));
    c->ExecuteDirect(
        QStringLiteral("execute block as declare p integer = 1; begin while (p <= %1) do begin "
                       "insert into estoque (id, idempresa, idproduto, quantidade) values "
                       "(:p, 1, :p, 100 + mod(:p, 50)); p = p + 1; end end")
            .arg(a.produtos));

    // Purchases spread over the year, items of ten products each.
    c->ExecuteDirect(QStringLiteral(
        "execute block as declare k integer = 1; declare i integer; declare item integer = 0; "
        "declare d timestamp; begin while (k <= %1) do begin "
        "d = dateadd(mod(:k, %4) day to cast('%5' as timestamp)); "
        "insert into compras (id, nota, idfornecedor, data_compra, id_classificacao, valor, "
        "valor_total, cancelado, idempresa, base_icms, valor_icms, devolucao, status_nfe) values "
        "(:k, :k, mod(:k, %3) + 1, :d, 1, 250, 250, 'N', 1, 250, 45, 'N', '100'); "
        "i = 1; while (i <= %2) do begin item = item + 1; "
        "insert into compras_itens (id, idcompra, idproduto, descricao, quantidade, valor, "
        "valor_total, cst, cfop, aliq_icms, base_icms, valor_icms, cancelado) values "
        "(:item, :k, mod(:item * 104729, %6) + 1, 'ITEM', 5, 5, 25, '000', '1102', 18, 25, 4.5, "
        "'N'); i = i + 1; end k = k + 1; end end")
                         .arg(n.compras)
                         .arg(n.itensPorCompra)
                         .arg(n.participantes)
                         .arg(a.dias)
                         .arg(inicio)
                         .arg(a.produtos));

    // NF-e sales with their keys (model 55): state 35, 2301, the company's CNPJ
    // 12345678000195, model 55, series 001, the number, emission 1, the code, and the
    // check digit by modulo 11 with weights 2 to 9 from the right, as a CNPJ's digit (a
    // remainder of 0 or 1 gives 0). E.g. number and code 1: the digits' products are
    // 3x4 + 5x3 + 2x2 + 3x9 + 1x7 + 1x6 + 2x5 + 3x4 + 4x3 + 5x2 + 6x9 + 7x8 + 8x7 + 1x3
    // + 9x2 + 5x9 + 5x8 + 5x7 + 1x4 (series) + 1x3 (number) + 1x2 (emission) + 1x2 (code)
    // = 433 = 39 x 11 + 4, digit 11 - 4 = 7: 35230112345678000195550010000000011000000017.
    c->ExecuteDirect(QStringLiteral(
        "execute block as declare k integer = 1; declare i integer; declare item integer = "
        "2000000; declare chave varchar(44); declare s integer; declare dv integer; "
        "declare d timestamp; declare ped integer; begin while (k <= %1) do begin "
        "d = dateadd(mod(:k, %4) day to cast('%5' as timestamp)); ped = 1000000 + :k; "
        "chave = '352301' || '12345678000195' || '55001' || lpad(:k, 9, '0') || '1' || "
        "lpad(:k, 8, '0'); s = 0; i = 1; while (i <= 43) do begin s = s + cast(substring(chave "
        "from i for 1) as integer) * (mod(43 - i, 8) + 2); i = i + 1; end dv = mod(s, 11); "
        "if (dv < 2) then dv = 0; else dv = 11 - dv; chave = chave || dv; "
        "insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, "
        "data_pedido, data_entrega, numero_doc, status_nfe, chave_nfe, cancelado, confirmada, "
        "valor, valor_total, base_icms, valor_icms) values (:ped, mod(:k, %3) + 1, 1, 1, 1, :d, "
        ":d, :k, '100', :chave, 'N', 'S', 100, 100, 100, 18); "
        "i = 1; while (i <= %2) do begin item = item + 1; "
        "insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, valor_total, "
        "desconto, cancelado, num_item, cst, cfop, aliq_icms, base_icms, valor_icms, aliq_ipi, "
        "reducao_base, base_icms_st) values (:item, :ped, mod(:item * 7907, %6) + 1, 2, 10, 20, "
        "0, 'N', :i, '000', '5102', 18, 20, 3.6, 0, 0, 0); i = i + 1; end k = k + 1; end end")
                         .arg(n.vendasNFe)
                         .arg(n.itensPorVenda)
                         .arg(n.participantes)
                         .arg(a.dias)
                         .arg(inicio)
                         .arg(a.produtos));

    // The coupons on their printers: COO and CCF run on across the year per printer.
    c->ExecuteDirect(QStringLiteral(
        "update pedido_itens set cst = '000', cfop = '5102', valor_total = quantidade * valor "
        "where id <= 2000000"));
    c->ExecuteDirect(QStringLiteral(
        "execute block as declare r integer; declare cx varchar(3); declare d timestamp; "
        "declare serie varchar(30); declare base integer; declare fim integer; begin "
        "for select id, caixa, data_movimento, seriaecf, coo_final from registro60m order by id "
        "into :r, :cx, :d, :serie, :fim do begin "
        "select coalesce(max(coo_final), 0) from registro60m where seriaecf = :serie and id < :r "
        "into :base; "
        "update pedido p set p.coo = p.coo + :base, p.ccf = p.coo + :base, "
        "p.numserieecf = :serie, p.data_entrega = p.data_pedido, p.valor_total = (select "
        "sum(i.valor_total) from pedido_itens i where i.idpedido = p.id) "
        "where p.data_pedido = :d and p.caixa = :cx and p.id < 1000000; "
        "update registro60m set coo_inicial = :base + 1, coo_final = :base + :fim where id = :r; "
        "end end"));
}
