insert into fechamento_est (id, mes, ano, id_produto, quantidade, idempresa) values (1, '03', '2026', 1, 0, 1)
