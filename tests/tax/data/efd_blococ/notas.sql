-- Block C invoices of March 2024 for company 1. Purchases from a supplier in RJ: 101
-- without status or key, freight 10 and other charges 5, an own-ICMS item and a fuel
-- item with ST; 102 authorised NF-e whose header carries ST its items do not; 103
-- cancelled at the authority; 104 an asset purchase; 105 without a total but with
-- other charges. Sale orders to a customer in SP: 201 authorised without key, 202 an
-- NF-e, 203 an NFC-e, 204 without status, 205 with ST.
insert into empresa (id, razao_social, cnpj_cpf, uf) values (1, 'Restaurante Teste Ltda', '11.222.333/0001-81', 'SP');
insert into contato (id, nome, cnpj_cpf, uf_end) values (902, 'Cliente', '123.456.789-09', 'SP');
insert into contato (id, nome, cnpj_cpf, uf_end) values (905, 'Fornecedor', '44.555.666/0001-81', 'RJ');
insert into produtos (id, descricao, unidade, codigo_ncm, combustivel) values (9101, 'PRATO FEITO', 'UN', '21069090', 'N');
insert into produtos (id, descricao, unidade, codigo_ncm, combustivel) values (9102, 'GASOLINA', 'LT', '27101259', 'S');
insert into tanques_abastec (id, tanque_numero, id_produto) values (1, 3, 9102);
insert into classificacao (id, descricao, apropriar_icms_ap) values (1, 'Compras', 'N');
insert into classificacao (id, descricao, apropriar_icms_ap) values (7, 'Ativo', 'S');
insert into compras (id, nota, idfornecedor, id_classificacao, idempresa, data_compra, cancelado, status_nfe, chave_nfe, devolucao, valor, valor_total, desconto, base_icms, valor_icms, base_icms_st, valor_icms_st, valor_ipi, valor_pis, valor_cofins, valor_frete, valor_seguro, valor_outros) values (101, '000123', 905, 1, 1, '2024-03-05', 'N', null, null, 'N', 150, 174, 0, 100, 18, 50, 9, 0, 1.65, 7.6, 10, 0, 5);
insert into compras_itens (id, idcompra, idproduto, quantidade, valor_total, desconto, cst, cfop, aliq_icms, base_icms, valor_icms, cst_pis, cst_cofins, base_pis, aliq_pis, valor_pis, base_cofins, aliq_cofins, valor_cofins) values (1, 101, 9101, 2, 100, 0, '000', '1102', 18, 100, 18, '1', '10', 100, 1.65, 1.65, 100, 7.6, 7.6);
insert into compras_itens (id, idcompra, idproduto, quantidade, valor_total, desconto, cst, cfop, aliq_icms, base_icms_st, aliq_icms_st, valor_icms_st) values (2, 101, 9102, 40.5, 50, 0, '060', '1405', 0, 50, 18, 9);
insert into compras (id, nota, idfornecedor, id_classificacao, idempresa, data_compra, cancelado, status_nfe, chave_nfe, devolucao, valor, valor_total, base_icms_st, valor_icms_st, valor_ipi) values (102, '124', 905, 1, 1, '2024-03-06', 'N', '100', '33240344555666000199550010000001241000001240', 'N', 80, 90, 20, 5, 5);
insert into compras_itens (id, idcompra, idproduto, quantidade, valor_total, cst, cfop, aliq_icms) values (3, 102, 9101, 8, 80, '040', '1102', 0);
insert into compras (id, nota, idfornecedor, id_classificacao, idempresa, data_compra, cancelado, status_nfe, devolucao, valor, valor_total) values (103, '125', 905, 1, 1, '2024-03-07', 'N', '101', 'N', 10, 10);
insert into compras_itens (id, idcompra, idproduto, quantidade, valor_total, cst, cfop) values (4, 103, 9101, 1, 10, '000', '1102');
insert into compras (id, nota, idfornecedor, id_classificacao, idempresa, data_compra, cancelado, status_nfe, devolucao, valor, valor_total) values (104, '126', 905, 7, 1, '2024-03-08', 'N', null, 'N', 10, 10);
insert into compras_itens (id, idcompra, idproduto, quantidade, valor_total, cst, cfop) values (5, 104, 9101, 1, 10, '000', '1102');
insert into compras (id, nota, idfornecedor, id_classificacao, idempresa, data_compra, cancelado, status_nfe, devolucao, valor, valor_total, base_icms, valor_icms, valor_outros) values (105, '127', 905, 1, 1, '2024-03-09', 'N', '', 'N', 0, 0, 10, 1.8, 5);
insert into compras_itens (id, idcompra, idproduto, quantidade, valor_total, cst, cfop, aliq_icms, base_icms, valor_icms) values (6, 105, 9101, 1, 0, '000', '1102', 18, 10, 1.8);
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_entrega, numero_doc, status_nfe, chave_nfe, cancelado, valor, valor_total, base_icms, valor_icms) values (201, 902, 1, 1, 1, '2024-03-10', '0010', '100', null, 'N', 100, 100, 100, 18);
insert into pedido_itens (id, idpedido, idproduto, quantidade, valor_total, cst, cfop, aliq_icms, base_icms, valor_icms) values (11, 201, 9101, 10, 100, '000', '5102', 18, 100, 18);
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_entrega, numero_doc, status_nfe, chave_nfe, cancelado, valor, valor_total, base_icms, valor_icms) values (202, 902, 1, 1, 1, '2024-03-11', '11', '100', '35240311222333000181550010000000111000000110', 'N', 50, 50, 50, 9);
insert into pedido_itens (id, idpedido, idproduto, quantidade, valor_total, cst, cfop, aliq_icms, base_icms, valor_icms) values (12, 202, 9101, 5, 50, '000', '5102', 18, 50, 9);
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_entrega, numero_doc, status_nfe, chave_nfe, cancelado, valor, valor_total, base_icms, valor_icms) values (203, 902, 1, 1, 1, '2024-03-12', '12', '100', '35240311222333000181650010000000121000000120', 'N', 30, 30, 30, 5.4);
insert into pedido_itens (id, idpedido, idproduto, quantidade, valor_total, cst, cfop, aliq_icms, base_icms, valor_icms) values (13, 203, 9101, 3, 30, '000', '5102', 18, 30, 5.4);
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_entrega, numero_doc, status_nfe, chave_nfe, cancelado, valor, valor_total) values (204, 902, 1, 1, 1, '2024-03-13', '13', null, null, 'N', 10, 10);
insert into pedido_itens (id, idpedido, idproduto, quantidade, valor_total, cst, cfop) values (14, 204, 9101, 1, 10, '000', '5102');
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_entrega, numero_doc, status_nfe, chave_nfe, cancelado, valor, valor_total, base_icms_st, valor_icms_st) values (205, 902, 1, 1, 1, '2024-03-14', '14', '100', '35240311222333000181550010000000141000000140', 'N', 20, 24, 20, 4);
insert into pedido_itens (id, idpedido, idproduto, quantidade, valor_total, cst, cfop, base_icms_st, valor_icms_st) values (15, 205, 9101, 2, 20, '010', '5401', 20, 4);
