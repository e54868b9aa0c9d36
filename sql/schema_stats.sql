-- Schema of the statistics database RX_BALDOSINERAS for the embedded engine:
-- only its settings table (same layout as the main database's).

-- settings, one row per key
CREATE TABLE TA_CONFIGURACION (
    Grupo varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Grupo CHECK (length(Grupo) <= 50),
    Clave varchar(100) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_Clave CHECK (length(Clave) <= 100),
    Valor varchar(255) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Valor CHECK (length(Valor) <= 255),
    ValorAux text COLLATE SQLSRV,
    PoliticaNegocio bit,
    Descripcion char(25) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Descripcion CHECK (length(Descripcion) <= 25),
    CONSTRAINT PK_TA_CONFIGURACION PRIMARY KEY (Clave)
);
