insert into pedido (id, pedido_num, idcliente, id_vendedor, id_classificacao, idempresa, numdav, caixa, valor_total, cliente) values (900, '0000000900', 5, 2, 10, 1, 'D2', '001', 0, 'CLIENTE ANTIGO')
