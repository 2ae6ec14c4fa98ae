-- March 2024 of a small shop on top of the products and the reductions of reducoes/.
-- Suppliers: one in SP, one without state (the company's state stands in).
insert into contato (id, nome, cnpj_cpf, insc_rg, uf_end) values (501, 'DISTRIBUIDORA PAULISTA', '11.222.333/0001-81', '110.042.490.114', 'SP');
insert into contato (id, nome, cnpj_cpf, insc_rg, uf_end) values (502, 'ATACADO SEM ESTADO', '44.555.666/0001-81', '', '  ');
-- A purchase classification (model 55) and a transport one (model 57).
insert into classificacao (id, descricao, modelo, serie, cfop, apropriar_icms_ap) values (601, 'COMPRA PARA REVENDA', '55', '1', '1102', 'N');
insert into classificacao (id, descricao, modelo, serie, cfop, apropriar_icms_ap) values (602, 'FRETE SOBRE COMPRAS', '57', '1', '1353', 'N');
-- A seven-digit invoice number, a cancelled invoice carrying IPI, a transport document.
insert into compras (id, nota, idfornecedor, data_compra, id_classificacao, valor_total, confirmada, cancelado, idempresa) values (701, '1234567', 501, '2024-03-10', 601, 20, 'S', 'N', 1);
insert into compras_itens (id, idcompra, idproduto, quantidade, valor, desconto, valor_total, cst, cfop, aliq_icms, base_icms, valor_icms, unidade) values (7011, 701, 9001, 2, 10, 0, 20, '000', '1102', 18, 20, 3.6, 'UN');
insert into compras (id, nota, idfornecedor, data_compra, id_classificacao, valor_total, confirmada, cancelado, idempresa) values (702, '88', 502, '2024-03-12', 601, 5.5, 'S', 'S', 1);
insert into compras_itens (id, idcompra, idproduto, quantidade, valor, desconto, valor_total, cst, cfop, aliq_icms, base_icms, valor_icms, valor_ipi, unidade) values (7021, 702, 9002, 1, 5, 0, 5, '060', '1403', 0, 0, 0, 0.5, 'UN');
insert into compras (id, nota, idfornecedor, data_compra, id_classificacao, valor_total, base_icms, valor_icms, tipo_frete, confirmada, cancelado, idempresa) values (703, '55', 501, '2024-03-15', 602, 150, 150, 18, 0, 'S', 'N', 1);
insert into compras_itens (id, idcompra, idproduto, quantidade, valor, desconto, valor_total, cst, cfop, aliq_icms, base_icms, valor_icms, unidade) values (7031, 703, 9003, 1, 150, 0, 150, '000', '1353', 12, 150, 18, 'UN');
-- The March stock closing: one product in stock, one at zero, one below zero.
update produtos set preco_compra = 4.5 where id = 9001;
insert into fechamento_est (id, mes, ano, id_produto, quantidade, idempresa) values (801, '03', '2024', 9001, 10, 1);
insert into fechamento_est (id, mes, ano, id_produto, quantidade, idempresa) values (802, '03', '2024', 9002, 0, 1);
insert into fechamento_est (id, mes, ano, id_produto, quantidade, idempresa) values (803, '03', '2024', 9003, -1, 1);
-- The coupons carry their printer's serial number (the month records go by it).
update pedido set numserieecf = 'BE0101' where caixa = '001';
update pedido set numserieecf = 'BE0202' where caixa = '002';
