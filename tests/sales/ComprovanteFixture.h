// An order for the detailed receipt: two valid items (one accented, one with a long
// description), a cancelled one, two payment lines with change, a customer; and the
// receipt's expected bytes.
#pragma once

#include "FechaMesaFixture.h"

// The amounts agree with each other, so a change to one has to follow through the rest: valid
// items 3 x 4,50 + 1,5 x 9,00 = 27,00; less 1,00 desconto plus 0,50 acrescimo = 26,50; payments
// 30,00 less 3,50 change = 26,50. The expected lines repeat these figures as text.
class ComprovanteFixture : public FechaMesaFixture {
protected:
    static constexpr int kPedido = 500;

    static void GravaPedidoExemplo()
    {
        // The totals are written as literals, not summed from the items below. The time sits on
        // 1899-12-30, day zero of TDateTime.
        Sql(QStringLiteral("insert into pedido (id, pedido_num, idcliente, id_vendedor, "
                           "id_classificacao, idempresa, data_entrega, hora_entrega, valor, "
                           "desconto, acrescimo, valor_total, cnpjcpf, cliente) values (%1, "
                           "'0000000042', 5, 2, %2, 1, '2026-03-14', '1899-12-30 10:30:00', 27, "
                           "1, 0.5, 26.5, '123.456.789-09', 'JOAO DA SILVA')")
                .arg(kPedido)
                .arg(kClassVenda));
        // Stored between the two valid items, the cancelled one must leave no line and not be
        // counted: the receipt expects 2 items.
        const struct {
            int id;
            const char* ean;
            const char* descricao;
            double quantidade;
            const char* unidade;
            double valor;
            const char* cancelado;
        } itens[] = {
            { 601, "7891234567895", "Pão de queijo", 3, "UN", 4.5, "N" },
            { 602, "7894900011517", "Refrigerante lata", 2, "UN", 5, "S" },
            { 603, "7890000000017", "Bolo de chocolate com cobertura", 1.5, "KG", 9, "N" },
        };
        // %1 appears twice, so idproduto gets the same number as the item's id. The 'f' format
        // writes a decimal point, as the SQL needs: 1.500 and 13.50 for the third item.
        for (const auto& i : itens)
            Sql(QStringLiteral("insert into pedido_itens (id, idpedido, idproduto, descricao, "
                               "quantidade, valor, valor_total, cancelado, ean13, unidade) values "
                               "(%1, %2, %1, '%3', %4, %5, %6, '%7', '%8', '%9')")
                    .arg(i.id)
                    .arg(kPedido)
                    .arg(QString::fromUtf8(i.descricao))
                    .arg(i.quantidade, 0, 'f', 3)
                    .arg(i.valor, 0, 'f', 2)
                    .arg(i.quantidade * i.valor, 0, 'f', 2)
                    .arg(QLatin1String(i.cancelado))
                    .arg(QLatin1String(i.ean))
                    .arg(QLatin1String(i.unidade)));
        PagamentosExemplo();
    }

    // The example's payment lines and customer document as GravaPedidoExemplo leaves
    // them (its items untouched, so they keep the order they were stored in).
    static void PagamentosExemplo()
    {
        // Clears the payments of every order, which also frees ids 701 and 702 so that this can
        // run again within a test.
        Sql(QStringLiteral("delete from pedido_formapag"));
        PagamentoExemplo(701, 0, "Dinheiro", 10, 2);
        PagamentoExemplo(702, 1, "Cartao de credito", 20, 1.5);
        // Puts the document back in case a test changed it.
        Sql(QStringLiteral("update pedido set cnpjcpf = '123.456.789-09' where id = %1")
                .arg(kPedido));
    }

    // The arg calls follow the numbering in the SQL, so troco comes before tipo although the
    // parameters are the other way round.
    static void PagamentoExemplo(
        int id, int tipo, const char* descricao, double valor, double troco)
    {
        Sql(QStringLiteral("insert into pedido_formapag (id, idpedido, id_formapag_cupom, valor, "
                           "troco, tipo_documento, descricao) values (%1, %2, 1, %3, %4, %5, '%6')")
                .arg(id)
                .arg(kPedido)
                .arg(valor, 0, 'f', 2)
                .arg(troco, 0, 'f', 2)
                .arg(tipo)
                .arg(QLatin1String(descricao)));
    }

    // Every line of the example's receipt but the first, which carries the print
    // attributes and the company's name.
    static QStringList LinhasEsperadas()
    {
        // Texts are cut to their column: the cake's line stops at 42 characters (13 of code, a
        // blank, 28 of description) and the card's name at 11. Accents are dropped, so Pão is
        // expected as Pao. The change line adds both payments, 2,00 + 1,50.
        return {
            QStringLiteral("CNPJ: 12.345.678/0001-95 - IE: 0623079040081"),
            QStringLiteral("RUA DAS FLORES, 100 - CENTRO"),
            QStringLiteral("BELO HORIZONTE - MG 14/03/2026 10:30:00"),
            QStringLiteral("          PEDIDO NUM.: 0000000042"),
            QStringLiteral("RELATORIO DETALHADO DO PEDIDO "),
            QStringLiteral("------------------------------------------"),
            QStringLiteral("Codigo       Descricao"),
            // The unit is the stored CHAR(3), blank included.
            QStringLiteral("         Qtde       Un Val.Unit Val.Total"),
            QStringLiteral("7891234567895 Pao de queijo"),
            QStringLiteral("        3,000 UN              4,50     13,50"),
            QStringLiteral("7890000000017 Bolo de chocolate com cobert"),
            QStringLiteral("        1,500 KG              9,00     13,50"),
            QStringLiteral("------------------------------------------"),
            QStringLiteral("QTD. Total de itens:  2"),
            QStringLiteral("Valor dos produtos.:                27,00"),
            QStringLiteral("Valor Desconto.....:                 1,00"),
            QStringLiteral("Valor Acrescimos...:                 0,50"),
            QStringLiteral("Valor total Pedido :                26,50"),
            QStringLiteral("FORMA DE PAGAMENTO :Cartao de c     20,00"),
            QStringLiteral("Valor do troco...:                   3,50"),
            QStringLiteral("LISTA DE PEDIDO."),
            QStringLiteral("CLIENTE:123.456.789-09JOAO DA SILVA"),
        };
    }

    // Puts the first line, which LinhasEsperadas leaves out, in front and ends every line, the
    // last included, with CR LF.
    static QByteArray BytesEsperados(const QStringList& linhas)
    {
        // The literals are split after \x1b because E, F and 5 are hex digits and would be read as
        // part of the escape.
        QByteArray bytes("\x1b"
                         "E RESTAURANTE SABOR LTDA\x1b"
                         "F\x1b"
                         "5\r\n");
        for (const QString& l : linhas)
            bytes += l.toLatin1() + "\r\n";
        return bytes;
    }
};
