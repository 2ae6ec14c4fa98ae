-- March and April 2024 for both Sintegra writers, on top of the products, the company,
-- the reductions of reducoes/, the notes of notas_modelo2/ and the serial numbers of
-- componente/. In April BE0101 makes one reduction (the 2nd); the coupon of the 3rd has
-- none and counts in no month. That reduction was printed after midnight: its records
-- carry the day it closes.
insert into registro60m (id, data_emissao, hora_emissao, data_movimento, seriaecf, caixa, coo_inicial, coo_final, contador_reducao, contador_reinicio, venda_bruta, grande_total, idempresa) values (21, '2024-04-03 00:30', '2024-04-03 00:30', '2024-04-02', 'BE0101', '001', 40, 41, 20, 1, 25, 13000, 1);
insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values (21, 21, '1800', 20);
insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values (22, 21, 'F', 5);
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, caixa, coo, confirmada, cancelado, numserieecf) values (201, 1, 1, 1, 1, '2024-04-02', '001', 41, 'S', 'N', 'BE0101');
insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, desconto, cancelado, num_item) values (2011, 201, 9001, 2, 10, 0, 'N', 1);
insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, desconto, cancelado, num_item) values (2012, 201, 9002, 1, 5, 0, 'N', 2);
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, caixa, coo, confirmada, cancelado, numserieecf) values (202, 1, 1, 1, 1, '2024-04-03', '001', 42, 'S', 'N', 'BE0101');
insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, desconto, cancelado, num_item) values (2021, 202, 9002, 3, 5, 0, 'N', 1);
