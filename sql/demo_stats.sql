-- Demo settings of the statistics database RX_BALDOSINERAS. The remote
-- statistics server's passwords (grpass, grpass1) are never written.
INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES
    ('BaseDeDatos', 'TIMEOUT', '90'),
    ('DATOS', 'GRSERVER', 'localhost'),
    ('DATOS', 'GRDBNAME', 'RX_BALDOSINERAS'),
    ('DATOS', 'GRUSER', 'demo'),
    ('DATOS', 'GRSERVER1', 'localhost'),
    ('DATOS', 'GRDBNAME1', 'RX_BALDOSINERAS'),
    ('DATOS', 'GRUSER1', 'demo');
