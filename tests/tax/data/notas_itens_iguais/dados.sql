-- Two equal items of one note are two sales; a second note of the same day sells the
-- product again, and a substituted product shares the note.
insert into registro61 (id, data_emissao, num_ordem, serie, idproduto, quantidade, valor, total, caixa, idempresa, aliq_icms) values (11, '2024-03-03', '000201', 'D', 9001, 1, 10, 10, '001', 1, 18);
insert into registro61 (id, data_emissao, num_ordem, serie, idproduto, quantidade, valor, total, caixa, idempresa, aliq_icms) values (12, '2024-03-03', '000201', 'D', 9001, 1, 10, 10, '001', 1, 18);
insert into registro61 (id, data_emissao, num_ordem, serie, idproduto, quantidade, valor, total, caixa, idempresa, aliq_icms) values (13, '2024-03-03', '000201', 'D', 9002, 1, 5, 5, '001', 1, 0);
insert into registro61 (id, data_emissao, num_ordem, serie, idproduto, quantidade, valor, total, caixa, idempresa, aliq_icms) values (14, '2024-03-03', '000202', 'D', 9001, 1, 10, 10, '001', 1, 18);
