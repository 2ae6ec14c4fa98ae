-- Rice sold at two prices on two registers (one product, one record 75), a juice with
-- IPI, reduction and ST base; an April sale outside the period.
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, caixa, coo, confirmada, cancelado) values (201, 1, 1, 1, 1, '2024-03-10', '001', 50, 'S', 'N');
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, caixa, coo, confirmada, cancelado) values (202, 1, 1, 1, 1, '2024-03-11', '002', 60, 'S', 'N');
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, caixa, coo, confirmada, cancelado) values (203, 1, 1, 1, 1, '2024-04-01', '001', 51, 'S', 'N');
insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, desconto, cancelado, num_item, aliq_icms, aliq_ipi, reducao_base, base_icms_st) values (2001, 201, 9001, 1, 10, 0, 'N', 1, 18, 0, 0, 0);
insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, desconto, cancelado, num_item, aliq_icms, aliq_ipi, reducao_base, base_icms_st) values (2002, 201, 9006, 1, 6.5, 0, 'N', 2, 12, 5, 33.33, 12.34);
insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, desconto, cancelado, num_item, aliq_icms, aliq_ipi, reducao_base, base_icms_st) values (2003, 202, 9001, 1, 11, 0, 'N', 1, 18, 0, 0, 0);
insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, desconto, cancelado, num_item, aliq_icms, aliq_ipi, reducao_base, base_icms_st) values (2004, 203, 9006, 1, 6.5, 0, 'N', 1, 12, 5, 33.33, 12.34);
