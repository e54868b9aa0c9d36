-- Schema of the suite's main database for the embedded engine, second part:
-- the read-only article views, accounts and suppliers, points of sale, the
-- objects the lookup service reaches, the accounting tables and the per-user
-- security views. It is loaded right after schema_main.sql, in one script,
-- so every object is made in the same order as before; the conventions are
-- those written at the head of that file.

-- Read-only article views. Every column is a plain column reference, so it
-- keeps its declared type and collation.

-- articles for lookups, with the stock of the main warehouse
CREATE VIEW VT_MA_ARTICULOS AS
SELECT a.*, s.Stock, s.PuntoPedido
FROM MA_ARTICULOS a
LEFT JOIN MV_STOCK s ON s.IdArticulo = a.IdArticulo AND s.IdDeposito = '   1';

-- articles with their stock, one row per warehouse
CREATE VIEW STK_MA_ARTICULOS AS
SELECT a.IdArticulo AS IDARTICULO, a.Descripcion AS DESCRIPCION, s.IdDeposito AS Deposito,
       s.Stock, s.PuntoPedido, a.RutaImagen, a.Suspendido AS SUSPENDIDO, a.PRECIO1, a.PRECIO2, a.PRECIO3, a.PRECIO4, a.PRECIO5, a.PRECIO6, a.PRECIO7, a.PRECIO8
FROM MA_ARTICULOS a
LEFT JOIN MV_STOCK s ON s.IdArticulo = a.IdArticulo;

-- price rows with their articles: prices, cost, currency, VAT flag and offer
-- window from the price row; exemption, internal taxes and purchase
-- discounts from the article
CREATE VIEW VT_MA_PRECIOS_ARTICULOS AS
SELECT p.IDARTICULO, p.IDLISTA, p.TIPOLISTA, p.IDARTICULOPROVEEDOR, p.IDMONEDA AS IdMoneda,
       a.Exento, p.COSTO, p.PRECIO1, p.PRECIO2, p.PRECIO3, p.PRECIO4, p.PRECIO5, p.PRECIO6, p.PRECIO7, p.PRECIO8, a.Impuestos, p.ConIVA AS coniva,
       p.fhofertadesde, p.fhofertahasta, a.FhDtoDesde, a.FhDtoHasta,
       a.Dto4, a.Dto5, a.Dto6, a.Dto7, a.Dto8, a.Dto9, a.Rec1, a.Rec2, a.Rec3,
       p.NOMBRE, p.DESCRIPCIONARTICULO, p.UTILIDAD
FROM MA_PRECIOS p
INNER JOIN MA_ARTICULOS a ON a.IdArticulo = p.IDARTICULO;

-- the suite's article sheet
CREATE VIEW vt_pl_articulos AS
SELECT a.ID, a.IdArticulo, a.Descripcion, a.IdUnidad, a.IdRubro, a.IdTipo, a.IdFamilia,
       a.CodigoBarra, a.Costo, a.PRECIO1, a.PRECIO2, a.PRECIO3, a.PRECIO4, a.PRECIO5, a.PRECIO6, a.PRECIO7, a.PRECIO8, a.TasaIVA, a.Exento, a.Suspendido
FROM MA_ARTICULOS a;

-- Accounts and suppliers

-- accounts: codes are kept as typed (neither trimmed nor padded)
CREATE TABLE MA_CUENTAS (
    Codigo varchar(15) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_Codigo CHECK (length(Codigo) <= 15),
    CodigoOpcional varchar(15) COLLATE SQLSRV
        CONSTRAINT CK_LEN_CodigoOpcional CHECK (length(CodigoOpcional) <= 15),
    DESCRIPCION varchar(100) COLLATE SQLSRV
        CONSTRAINT CK_LEN_DESCRIPCION CHECK (length(DESCRIPCION) <= 100),
    TITULO bit NOT NULL DEFAULT 0,
    TIPOVISTA varchar(2) COLLATE SQLSRV
        CONSTRAINT CK_LEN_TIPOVISTA CHECK (length(TIPOVISTA) <= 2),
    CONTACTO varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_CONTACTO CHECK (length(CONTACTO) <= 50),
    NUMERO_DOCUMENTO varchar(20) COLLATE SQLSRV
        CONSTRAINT CK_LEN_NUMERO_DOCUMENTO CHECK (length(NUMERO_DOCUMENTO) <= 20),
    Dada_De_Baja bit NOT NULL DEFAULT 0,
    CONSTRAINT PK_MA_CUENTAS PRIMARY KEY (Codigo)
);
CREATE INDEX IX_MA_CUENTAS_CodigoOpcional ON MA_CUENTAS (CodigoOpcional);
CREATE INDEX IX_MA_CUENTAS_TIPOVISTA ON MA_CUENTAS (TIPOVISTA);

-- accounts visible to each user group (confidential SS_MA_CUENTAS)
CREATE TABLE MA_CUENTAS_USUARIOS (
    GrupoUser varchar(50) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_GrupoUser CHECK (length(GrupoUser) <= 50),
    Cuenta varchar(15) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_Cuenta CHECK (length(Cuenta) <= 15),
    CONSTRAINT PK_MA_CUENTAS_USUARIOS PRIMARY KEY (GrupoUser, Cuenta)
);

-- contacts
CREATE TABLE MA_CONTACTOS (
    idContacto INTEGER PRIMARY KEY AUTOINCREMENT,
    Nombre_y_Apellido varchar(100) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Nombre_y_Apellido CHECK (length(Nombre_y_Apellido) <= 100),
    Domicilio varchar(100) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Domicilio CHECK (length(Domicilio) <= 100),
    Localidad varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Localidad CHECK (length(Localidad) <= 50),
    Telefono varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Telefono CHECK (length(Telefono) <= 50)
);

CREATE VIEW VT_PROVEEDORES AS
SELECT Codigo AS CODIGO, DESCRIPCION AS RAZON_SOCIAL, CONTACTO, NUMERO_DOCUMENTO, Dada_De_Baja, CodigoOpcional
FROM MA_CUENTAS WHERE TIPOVISTA = 'PR' AND TITULO = 0;

CREATE VIEW VT_CLIENTES AS
SELECT Codigo AS CODIGO, DESCRIPCION AS RAZON_SOCIAL, CONTACTO, NUMERO_DOCUMENTO, Dada_De_Baja, CodigoOpcional
FROM MA_CUENTAS WHERE TIPOVISTA = 'CL' AND TITULO = 0;

CREATE VIEW VT_CLIENTESvs AS
SELECT Codigo AS CODIGO, DESCRIPCION AS RAZON_SOCIAL, CONTACTO, NUMERO_DOCUMENTO, Dada_De_Baja, CodigoOpcional
FROM MA_CUENTAS WHERE TIPOVISTA = 'CL' AND TITULO = 0;

-- Points of sale

-- points of sale (base of V_TA_TPV); Password is the suite's and is never shown or logged
CREATE TABLE TA_TPV (
    CODIGO char(4) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_CODIGO CHECK (length(CODIGO) <= 4),
    Descripcion varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Descripcion CHECK (length(Descripcion) <= 50),
    Server varchar(100) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_Server CHECK (length(Server) <= 100),
    Dbname varchar(50) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_Dbname CHECK (length(Dbname) <= 50),
    Usuario varchar(50) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_Usuario CHECK (length(Usuario) <= 50),
    Password varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Password CHECK (length(Password) <= 50),
    INTERNET int NOT NULL DEFAULT 0,
    BAJA int NOT NULL DEFAULT 0,
    OL_ExceptoArticulos bit,
    OL_ExceptoPrecios bit,
    OL_ExceptoCuentas bit,
    OL_ExceptoTablas bit,
    CONECTADO bit,
    ULTIMA_DETECCION datetime COLLATE SQLDATE,
    PEND_CLIENTES bit,
    PEND_PROVEEDORES bit,
    PEND_TABLAS bit,
    PEND_ARTICULOS bit,
    PEND_PRECIOS bit,
    CONSTRAINT PK_TA_TPV PRIMARY KEY (CODIGO)
);

-- points of sale
CREATE VIEW V_TA_TPV AS SELECT * FROM TA_TPV;
CREATE TRIGGER TI_V_TA_TPV INSTEAD OF INSERT ON V_TA_TPV
BEGIN
    INSERT INTO TA_TPV (
        CODIGO, Descripcion, Server, Dbname, Usuario, Password, INTERNET, BAJA,
        OL_ExceptoArticulos, OL_ExceptoPrecios, OL_ExceptoCuentas, OL_ExceptoTablas, CONECTADO,
        ULTIMA_DETECCION, PEND_CLIENTES, PEND_PROVEEDORES, PEND_TABLAS, PEND_ARTICULOS,
        PEND_PRECIOS)
    VALUES (
        NEW.CODIGO, NEW.Descripcion, NEW.Server, NEW.Dbname, NEW.Usuario, NEW.Password,
        COALESCE(NEW.INTERNET, 0), COALESCE(NEW.BAJA, 0), NEW.OL_ExceptoArticulos,
        NEW.OL_ExceptoPrecios, NEW.OL_ExceptoCuentas, NEW.OL_ExceptoTablas, NEW.CONECTADO,
        NEW.ULTIMA_DETECCION, NEW.PEND_CLIENTES, NEW.PEND_PROVEEDORES, NEW.PEND_TABLAS,
        NEW.PEND_ARTICULOS, NEW.PEND_PRECIOS);
END;
CREATE TRIGGER TU_V_TA_TPV INSTEAD OF UPDATE ON V_TA_TPV
BEGIN
    UPDATE TA_TPV SET
        CODIGO = NEW.CODIGO,
        Descripcion = NEW.Descripcion,
        Server = NEW.Server,
        Dbname = NEW.Dbname,
        Usuario = NEW.Usuario,
        Password = NEW.Password,
        INTERNET = NEW.INTERNET,
        BAJA = NEW.BAJA,
        OL_ExceptoArticulos = NEW.OL_ExceptoArticulos,
        OL_ExceptoPrecios = NEW.OL_ExceptoPrecios,
        OL_ExceptoCuentas = NEW.OL_ExceptoCuentas,
        OL_ExceptoTablas = NEW.OL_ExceptoTablas,
        CONECTADO = NEW.CONECTADO,
        ULTIMA_DETECCION = NEW.ULTIMA_DETECCION,
        PEND_CLIENTES = NEW.PEND_CLIENTES,
        PEND_PROVEEDORES = NEW.PEND_PROVEEDORES,
        PEND_TABLAS = NEW.PEND_TABLAS,
        PEND_ARTICULOS = NEW.PEND_ARTICULOS,
        PEND_PRECIOS = NEW.PEND_PRECIOS
    WHERE CODIGO = OLD.CODIGO;
END;
CREATE TRIGGER TD_V_TA_TPV INSTEAD OF DELETE ON V_TA_TPV
BEGIN
    DELETE FROM TA_TPV WHERE CODIGO = OLD.CODIGO;
END;

-- Objects reached only by the lookup service's fixed rules and default
-- definitions (kept as plain tables under the suite's names)

-- statuses
CREATE TABLE V_TA_STATUS (
    CodigoEstado char(4) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_CodigoEstado CHECK (length(CodigoEstado) <= 4),
    Descripcion varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Descripcion CHECK (length(Descripcion) <= 50),
    Tipo varchar(10) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Tipo CHECK (length(Tipo) <= 10),
    CONSTRAINT PK_V_TA_STATUS PRIMARY KEY (CodigoEstado)
);

-- salesmen
CREATE TABLE V_TA_VENDEDORES (
    IDVENDEDOR char(4) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_IDVENDEDOR CHECK (length(IDVENDEDOR) <= 4),
    NOMBRE varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_NOMBRE CHECK (length(NOMBRE) <= 50),
    CONSTRAINT PK_V_TA_VENDEDORES PRIMARY KEY (IDVENDEDOR)
);

-- technicians
CREATE TABLE V_TA_TECNICOS (
    IDTECNICO char(4) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_IDTECNICO CHECK (length(IDTECNICO) <= 4),
    NOMBRE varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_NOMBRE CHECK (length(NOMBRE) <= 50),
    CONSTRAINT PK_V_TA_TECNICOS PRIMARY KEY (IDTECNICO)
);

-- task kinds
CREATE TABLE V_TA_Tareas (
    IdTarea char(4) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_IdTarea CHECK (length(IdTarea) <= 4),
    Descripcion varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Descripcion CHECK (length(Descripcion) <= 50),
    CONSTRAINT PK_V_TA_Tareas PRIMARY KEY (IdTarea)
);

-- business units
CREATE TABLE V_TA_UnidadNegocio (
    Codigo char(4) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_Codigo CHECK (length(Codigo) <= 4),
    Descripcion varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Descripcion CHECK (length(Descripcion) <= 50),
    CONSTRAINT PK_V_TA_UnidadNegocio PRIMARY KEY (Codigo)
);

-- maintenance kinds
CREATE TABLE V_MA_MANTENIMIENTOS (
    CODIGO char(4) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_CODIGO CHECK (length(CODIGO) <= 4),
    DESCRIPCION varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_DESCRIPCION CHECK (length(DESCRIPCION) <= 50),
    CONSTRAINT PK_V_MA_MANTENIMIENTOS PRIMARY KEY (CODIGO)
);

-- cost centres (hierarchical codes)
CREATE TABLE TA_CCOSTO (
    CODIGO varchar(15) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_CODIGO CHECK (length(CODIGO) <= 15),
    DESCRIPCION varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_DESCRIPCION CHECK (length(DESCRIPCION) <= 50),
    CONSTRAINT PK_TA_CCOSTO PRIMARY KEY (CODIGO)
);

-- positions (hierarchical codes)
CREATE TABLE MA_POSICIONES (
    IDPOSICION varchar(12) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_IDPOSICION CHECK (length(IDPOSICION) <= 12),
    DESCRIPCION varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_DESCRIPCION CHECK (length(DESCRIPCION) <= 50),
    CONSTRAINT PK_MA_POSICIONES PRIMARY KEY (IDPOSICION)
);

-- Accounting tables of the suite, present as the bases of their security views

-- journal entries
CREATE TABLE MV_ASIENTOS (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    FECHA datetime COLLATE SQLDATE,
    CUENTA varchar(15) COLLATE SQLSRV
        CONSTRAINT CK_LEN_CUENTA CHECK (length(CUENTA) <= 15),
    DESCRIPCION varchar(100) COLLATE SQLSRV
        CONSTRAINT CK_LEN_DESCRIPCION CHECK (length(DESCRIPCION) <= 100),
    DEBE money,
    HABER money
);
CREATE INDEX IX_MV_ASIENTOS_CUENTA ON MV_ASIENTOS (CUENTA);

-- daily account totals
CREATE TABLE AC_CUENTASDIARIO (
    FECHA datetime COLLATE SQLDATE NOT NULL,
    CUENTA varchar(15) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_CUENTA CHECK (length(CUENTA) <= 15),
    DEBE money,
    HABER money,
    CONSTRAINT PK_AC_CUENTASDIARIO PRIMARY KEY (FECHA, CUENTA)
);

-- daily account totals per cost centre
CREATE TABLE AC_CUENTASDIARIO_CCOSTO (
    FECHA datetime COLLATE SQLDATE NOT NULL,
    CUENTA varchar(15) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_CUENTA CHECK (length(CUENTA) <= 15),
    CCOSTO varchar(15) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_CCOSTO CHECK (length(CCOSTO) <= 15),
    DEBE money,
    HABER money,
    CONSTRAINT PK_AC_CUENTASDIARIO_CCOSTO PRIMARY KEY (FECHA, CUENTA, CCOSTO)
);

-- Objects of the lookup service's own quick-search branches (recipients,
-- streets, localities, e-mail events, livestock batches, mutual funds,
-- postal codes), kept as plain tables under the suite's names like the
-- lookup-only objects above.

-- recipients: Cliente + Codigo + Sucursal is cut at fixed positions, so
-- the three are stored padded to their full width as SQL Server holds char
CREATE TABLE MA_DESTINATARIOS (
    Cliente char(4) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_Cliente CHECK (length(Cliente) <= 4),
    Codigo char(16) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_Codigo CHECK (length(Codigo) <= 16),
    Sucursal char(6) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_Sucursal CHECK (length(Sucursal) <= 6),
    Nombre varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Nombre CHECK (length(Nombre) <= 50),
    Domicilio varchar(100) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Domicilio CHECK (length(Domicilio) <= 100),
    CONSTRAINT PK_MA_DESTINATARIOS PRIMARY KEY (Cliente, Codigo, Sucursal)
);
CREATE INDEX IX_MA_DESTINATARIOS_NOMBRE ON MA_DESTINATARIOS (Nombre);

-- streets
CREATE TABLE VT_MAPINFO_CALLES (
    STREET varchar(100) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_STREET CHECK (length(STREET) <= 100),
    LOCALIDAD varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_LOCALIDAD CHECK (length(LOCALIDAD) <= 50),
    Cod_postal varchar(8) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Cod_postal CHECK (length(Cod_postal) <= 8)
);
CREATE INDEX IX_VT_MAPINFO_CALLES_STREET ON VT_MAPINFO_CALLES (STREET);

-- localities
CREATE TABLE MAPINFO_LOCALIDADES (
    LOCALIDAD varchar(50) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_LOCALIDAD CHECK (length(LOCALIDAD) <= 50),
    PARTIDO varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_PARTIDO CHECK (length(PARTIDO) <= 50),
    Cod_postal varchar(8) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Cod_postal CHECK (length(Cod_postal) <= 8)
);
CREATE INDEX IX_MAPINFO_LOCALIDADES_LOCALIDAD ON MAPINFO_LOCALIDADES (LOCALIDAD);

-- postal codes
CREATE TABLE ta_codigospostales (
    cp varchar(8) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_cp CHECK (length(cp) <= 8),
    LOCALIDAD varchar(50) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_LOCALIDAD CHECK (length(LOCALIDAD) <= 50),
    CONSTRAINT PK_ta_codigospostales PRIMARY KEY (cp, LOCALIDAD)
);

-- e-mail events
CREATE TABLE V_MA_EMAIL (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Evento varchar(50) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_Evento CHECK (length(Evento) <= 50),
    Email varchar(100) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Email CHECK (length(Email) <= 100),
    Asunto varchar(100) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Asunto CHECK (length(Asunto) <= 100)
);

-- livestock batches
CREATE TABLE V_MV_TROPA (
    IdTropa INTEGER PRIMARY KEY AUTOINCREMENT,
    FechaDte datetime,
    Dte varchar(20) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Dte CHECK (length(Dte) <= 20),
    Patente varchar(10) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Patente CHECK (length(Patente) <= 10),
    Chofer varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Chofer CHECK (length(Chofer) <= 50),
    NroGuia varchar(20) COLLATE SQLSRV
        CONSTRAINT CK_LEN_NroGuia CHECK (length(NroGuia) <= 20),
    CuitVendedor varchar(13) COLLATE SQLSRV
        CONSTRAINT CK_LEN_CuitVendedor CHECK (length(CuitVendedor) <= 13)
);

-- livestock batch stock, one row per half carcass
CREATE TABLE V_MV_TROPA_STOCK (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    idTropa int NOT NULL,
    categoria varchar(20) COLLATE SQLSRV
        CONSTRAINT CK_LEN_categoria CHECK (length(categoria) <= 20),
    secuencia int,
    lado char(1) COLLATE SQLSRV
        CONSTRAINT CK_LEN_lado CHECK (length(lado) <= 1),
    kg numeric(10,2),
    comprador varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_comprador CHECK (length(comprador) <= 50),
    fecha datetime,
    idPlanilla int
);
CREATE INDEX IX_V_MV_TROPA_STOCK_IDTROPA ON V_MV_TROPA_STOCK (idTropa);

-- mutual funds
CREATE TABLE v_mv_mutuales (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Descripcion varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Descripcion CHECK (length(Descripcion) <= 50),
    FECHAHORA_GRABACION datetime,
    FECHAHORA_MODIFICACION datetime
);

-- Per-user security views: the program reads these in place of their tables
-- for a user who is not an administrator. The embedded database has no
-- per-user data to filter by, so each passes every row through (the plain
-- form of SS_MA_CUENTAS).
CREATE VIEW SS_MA_CUENTAS AS SELECT * FROM MA_CUENTAS;
CREATE VIEW SS_V_TA_DEPOSITO AS SELECT * FROM V_TA_DEPOSITO;
CREATE VIEW SS_MV_ASIENTOS AS SELECT * FROM MV_ASIENTOS;
CREATE VIEW SS_V_TA_FAMILIAS AS SELECT * FROM V_TA_FAMILIAS;
CREATE VIEW SS_V_TA_CAJAS AS SELECT * FROM V_TA_Cajas;
CREATE VIEW SS_AC_CUENTASDIARIO AS SELECT * FROM AC_CUENTASDIARIO;
CREATE VIEW SS_AC_CUENTAS_DIARIO_CCOSTO AS SELECT * FROM AC_CUENTASDIARIO_CCOSTO;
