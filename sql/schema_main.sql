-- Schema of the suite's main database for the embedded engine.
--
-- Column types are SQL Server's names so that the data layer reports the
-- same field types and sizes as the server does; every text column uses the
-- SQLSRV collation (case- and accent-insensitive, trailing blanks ignored)
-- and every sized text column has a CK_LEN_ check, which the engine reports
-- as "data would be truncated". Datetimes are stored as ISO text
-- 'YYYY-MM-DD HH:MM:SS'. Identity columns are INTEGER PRIMARY KEY.
--
-- The V_ names the program writes are views over their base tables with
-- INSTEAD OF triggers; statements on such a view report no changes() and no
-- last row id, so the data layer counts rows with total_changes(). A column
-- an INSERT leaves out reaches the trigger as NULL, so the insert triggers
-- apply the base table's defaults themselves. Indexes on codes that most
-- rows leave empty (alternative barcodes, supplier codes) hold only the rows
-- that have one; an equality lookup still uses them.
-- Points of sale and the company group hold this same schema.

-- Settings, users, menu, saved form values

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

-- application users; Administrador is numeric (1 = administrator)
CREATE TABLE TA_USUARIOS (
    NOMBRE varchar(50) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_NOMBRE CHECK (length(NOMBRE) <= 50),
    SISTEMA varchar(20) COLLATE SQLSRV
        CONSTRAINT CK_LEN_SISTEMA CHECK (length(SISTEMA) <= 20),
    Password varchar(100) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Password CHECK (length(Password) <= 100),
    Administrador int,
    UNegocio char(4) COLLATE SQLSRV
        CONSTRAINT CK_LEN_UNegocio CHECK (length(UNegocio) <= 4),
    Grupo varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Grupo CHECK (length(Grupo) <= 50),
    CONSTRAINT PK_TA_USUARIOS PRIMARY KEY (NOMBRE)
);
CREATE INDEX IX_TA_USUARIOS_Grupo ON TA_USUARIOS (Grupo);

-- tasks assigned to users
CREATE TABLE TA_TAREAS (
    USUARIO varchar(50) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_USUARIO CHECK (length(USUARIO) <= 50),
    TAREA varchar(50) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_TAREA CHECK (length(TAREA) <= 50),
    SISTEMA varchar(20) COLLATE SQLSRV
        CONSTRAINT CK_LEN_SISTEMA CHECK (length(SISTEMA) <= 20),
    CONSTRAINT PK_TA_TAREAS PRIMARY KEY (USUARIO, SISTEMA, TAREA)
);
CREATE INDEX IX_TA_TAREAS_TAREA ON TA_TAREAS (TAREA);

-- the suite's menu entries
CREATE TABLE TA_MENU (
    Menu varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Menu CHECK (length(Menu) <= 50),
    Clave varchar(50) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_Clave CHECK (length(Clave) <= 50),
    Proceso varchar(255) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Proceso CHECK (length(Proceso) <= 255),
    Nombre varchar(100) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Nombre CHECK (length(Nombre) <= 100),
    CONSTRAINT PK_TA_MENU PRIMARY KEY (Menu, Clave)
);
CREATE INDEX IX_TA_MENU_Clave ON TA_MENU (Clave);

-- per-user saved form values; reads follow id order
CREATE TABLE TA_CONFIG_FORM (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    FORMULARIO varchar(100) COLLATE SQLSRV
        CONSTRAINT CK_LEN_FORMULARIO CHECK (length(FORMULARIO) <= 100),
    USUARIO varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_USUARIO CHECK (length(USUARIO) <= 50),
    TIPOOBJETO varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_TIPOOBJETO CHECK (length(TIPOOBJETO) <= 50),
    NOMBRE varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_NOMBRE CHECK (length(NOMBRE) <= 50),
    PROPIEDAD varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_PROPIEDAD CHECK (length(PROPIEDAD) <= 50),
    DATAFIELD varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_DATAFIELD CHECK (length(DATAFIELD) <= 50),
    VALOR text COLLATE SQLSRV
);
CREATE INDEX IX_TA_CONFIG_FORM_FORMULARIO_USUARIO_NOMBRE ON TA_CONFIG_FORM (FORMULARIO, USUARIO, NOMBRE);

-- Audit and error rows

-- entry log, one row per start
CREATE TABLE Control_Acceso (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Maquina varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Maquina CHECK (length(Maquina) <= 50),
    Usuario varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Usuario CHECK (length(Usuario) <= 50),
    Formulario varchar(100) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Formulario CHECK (length(Formulario) <= 100),
    Tarea varchar(100) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Tarea CHECK (length(Tarea) <= 100),
    Ingreso datetime COLLATE SQLDATE,
    NombreUsuario varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_NombreUsuario CHECK (length(NombreUsuario) <= 50)
);

-- failed statements (no key: rows are only added)
CREATE TABLE AUX_ERR (
    Proceso varchar(255) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Proceso CHECK (length(Proceso) <= 255),
    fecha datetime COLLATE SQLDATE,
    Error int,
    Descripcion varchar(250) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Descripcion CHECK (length(Descripcion) <= 250),
    Sql text COLLATE SQLSRV,
    PC varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_PC CHECK (length(PC) <= 50),
    Usuario varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Usuario CHECK (length(Usuario) <= 50)
);

-- audit of document actions (base of V_MV_CPTEACCIONES); no unique key so that two rows of the same second are both kept
CREATE TABLE MV_CPTEACCIONES (
    TC char(4) COLLATE SQLSRV
        CONSTRAINT CK_LEN_TC CHECK (length(TC) <= 4),
    IdComprobante varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_IdComprobante CHECK (length(IdComprobante) <= 50),
    IdComplemento int,
    Tipo_accion varchar(2) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Tipo_accion CHECK (length(Tipo_accion) <= 2),
    FECHAHORA datetime COLLATE SQLDATE,
    Usuario varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Usuario CHECK (length(Usuario) <= 50),
    PC varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_PC CHECK (length(PC) <= 50),
    SYSTEMUSER varchar(255) COLLATE SQLSRV
        CONSTRAINT CK_LEN_SYSTEMUSER CHECK (length(SYSTEMUSER) <= 255),
    Proceso varchar(255) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Proceso CHECK (length(Proceso) <= 255),
    ProcesoLote varchar(25) COLLATE SQLSRV
        CONSTRAINT CK_LEN_ProcesoLote CHECK (length(ProcesoLote) <= 25),
    Cuenta varchar(15) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Cuenta CHECK (length(Cuenta) <= 15)
);
CREATE INDEX IX_MV_CPTEACCIONES_TC_IdComprobante_IdComplemento ON MV_CPTEACCIONES (TC, IdComprobante, IdComplemento);

-- written by the failed-login audit
CREATE VIEW V_MV_CPTEACCIONES AS SELECT * FROM MV_CPTEACCIONES;
CREATE TRIGGER TI_V_MV_CPTEACCIONES INSTEAD OF INSERT ON V_MV_CPTEACCIONES
BEGIN
    INSERT INTO MV_CPTEACCIONES (
        TC, IdComprobante, IdComplemento, Tipo_accion, FECHAHORA, Usuario, PC, SYSTEMUSER,
        Proceso, ProcesoLote, Cuenta)
    VALUES (
        NEW.TC, NEW.IdComprobante, NEW.IdComplemento, NEW.Tipo_accion, NEW.FECHAHORA,
        NEW.Usuario, NEW.PC, NEW.SYSTEMUSER, NEW.Proceso, NEW.ProcesoLote, NEW.Cuenta);
END;

-- missing-stock reports (base of V_MV_FALTANTES)
CREATE TABLE MV_FALTANTES (
    FechaHora datetime COLLATE SQLDATE,
    IdArticulo char(25) COLLATE SQLSRV
        CONSTRAINT CK_LEN_IdArticulo CHECK (length(IdArticulo) <= 25),
    Descripcion varchar(150) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Descripcion CHECK (length(Descripcion) <= 150),
    Usuario varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Usuario CHECK (length(Usuario) <= 50)
);
CREATE INDEX IX_MV_FALTANTES_IdArticulo ON MV_FALTANTES (IdArticulo);

-- written by the article lookup list (F12)
CREATE VIEW V_MV_FALTANTES AS SELECT * FROM MV_FALTANTES;
CREATE TRIGGER TI_V_MV_FALTANTES INSTEAD OF INSERT ON V_MV_FALTANTES
BEGIN
    INSERT INTO MV_FALTANTES (
        FechaHora, IdArticulo, Descripcion, Usuario)
    VALUES (
        NEW.FechaHora, NEW.IdArticulo, NEW.Descripcion, NEW.Usuario);
END;

-- Reference tables

-- categories
CREATE TABLE TA_Rubros (
    IdRubro char(4) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_IdRubro CHECK (length(IdRubro) <= 4),
    Descripcion varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Descripcion CHECK (length(Descripcion) <= 50),
    pesable bit DEFAULT 0,
    CONSTRAINT PK_TA_Rubros PRIMARY KEY (IdRubro)
);
CREATE INDEX IX_TA_Rubros_Descripcion ON TA_Rubros (Descripcion);

-- categories as the program reads and writes them
CREATE VIEW V_TA_RUBROS AS SELECT * FROM TA_Rubros;
CREATE TRIGGER TI_V_TA_RUBROS INSTEAD OF INSERT ON V_TA_RUBROS
BEGIN
    INSERT INTO TA_Rubros (
        IdRubro, Descripcion, pesable)
    VALUES (
        NEW.IdRubro, NEW.Descripcion, COALESCE(NEW.pesable, 0));
END;
CREATE TRIGGER TU_V_TA_RUBROS INSTEAD OF UPDATE ON V_TA_RUBROS
BEGIN
    UPDATE TA_Rubros SET
        IdRubro = NEW.IdRubro,
        Descripcion = NEW.Descripcion,
        pesable = NEW.pesable
    WHERE IdRubro = OLD.IdRubro;
END;
CREATE TRIGGER TD_V_TA_RUBROS INSTEAD OF DELETE ON V_TA_RUBROS
BEGIN
    DELETE FROM TA_Rubros WHERE IdRubro = OLD.IdRubro;
END;

-- brands
CREATE TABLE TA_TipoArticulo (
    IdTipo char(4) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_IdTipo CHECK (length(IdTipo) <= 4),
    Descripcion varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Descripcion CHECK (length(Descripcion) <= 50),
    CONSTRAINT PK_TA_TipoArticulo PRIMARY KEY (IdTipo)
);
CREATE INDEX IX_TA_TipoArticulo_Descripcion ON TA_TipoArticulo (Descripcion);

-- brands
CREATE VIEW V_TA_TipoArticulo AS SELECT * FROM TA_TipoArticulo;
CREATE TRIGGER TI_V_TA_TipoArticulo INSTEAD OF INSERT ON V_TA_TipoArticulo
BEGIN
    INSERT INTO TA_TipoArticulo (
        IdTipo, Descripcion)
    VALUES (
        NEW.IdTipo, NEW.Descripcion);
END;
CREATE TRIGGER TU_V_TA_TipoArticulo INSTEAD OF UPDATE ON V_TA_TipoArticulo
BEGIN
    UPDATE TA_TipoArticulo SET
        IdTipo = NEW.IdTipo,
        Descripcion = NEW.Descripcion
    WHERE IdTipo = OLD.IdTipo;
END;
CREATE TRIGGER TD_V_TA_TipoArticulo INSTEAD OF DELETE ON V_TA_TipoArticulo
BEGIN
    DELETE FROM TA_TipoArticulo WHERE IdTipo = OLD.IdTipo;
END;

-- units of measure
CREATE TABLE TA_UNIDAD (
    IdUnidad char(4) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_IdUnidad CHECK (length(IdUnidad) <= 4),
    Descripcion varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Descripcion CHECK (length(Descripcion) <= 50),
    CONSTRAINT PK_TA_UNIDAD PRIMARY KEY (IdUnidad)
);
CREATE INDEX IX_TA_UNIDAD_Descripcion ON TA_UNIDAD (Descripcion);

-- units of measure
CREATE VIEW V_TA_UNIDAD AS SELECT * FROM TA_UNIDAD;
CREATE TRIGGER TI_V_TA_UNIDAD INSTEAD OF INSERT ON V_TA_UNIDAD
BEGIN
    INSERT INTO TA_UNIDAD (
        IdUnidad, Descripcion)
    VALUES (
        NEW.IdUnidad, NEW.Descripcion);
END;
CREATE TRIGGER TU_V_TA_UNIDAD INSTEAD OF UPDATE ON V_TA_UNIDAD
BEGIN
    UPDATE TA_UNIDAD SET
        IdUnidad = NEW.IdUnidad,
        Descripcion = NEW.Descripcion
    WHERE IdUnidad = OLD.IdUnidad;
END;
CREATE TRIGGER TD_V_TA_UNIDAD INSTEAD OF DELETE ON V_TA_UNIDAD
BEGIN
    DELETE FROM TA_UNIDAD WHERE IdUnidad = OLD.IdUnidad;
END;

-- families: left-aligned codes, two characters per level (01, 0101)
CREATE TABLE TA_FAMILIAS (
    IdFamilia varchar(12) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_IdFamilia CHECK (length(IdFamilia) <= 12),
    Descripcion varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Descripcion CHECK (length(Descripcion) <= 50),
    CONSTRAINT PK_TA_FAMILIAS PRIMARY KEY (IdFamilia)
);

-- families
CREATE VIEW V_TA_FAMILIAS AS SELECT * FROM TA_FAMILIAS;
CREATE TRIGGER TI_V_TA_FAMILIAS INSTEAD OF INSERT ON V_TA_FAMILIAS
BEGIN
    INSERT INTO TA_FAMILIAS (
        IdFamilia, Descripcion)
    VALUES (
        NEW.IdFamilia, NEW.Descripcion);
END;
CREATE TRIGGER TU_V_TA_FAMILIAS INSTEAD OF UPDATE ON V_TA_FAMILIAS
BEGIN
    UPDATE TA_FAMILIAS SET
        IdFamilia = NEW.IdFamilia,
        Descripcion = NEW.Descripcion
    WHERE IdFamilia = OLD.IdFamilia;
END;
CREATE TRIGGER TD_V_TA_FAMILIAS INSTEAD OF DELETE ON V_TA_FAMILIAS
BEGIN
    DELETE FROM TA_FAMILIAS WHERE IdFamilia = OLD.IdFamilia;
END;

-- currencies; rows are inserted in code order, as the edit forms store a row's position
CREATE TABLE TA_MONEDAS (
    CODIGO char(4) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_CODIGO CHECK (length(CODIGO) <= 4),
    DESCRIPCION varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_DESCRIPCION CHECK (length(DESCRIPCION) <= 50),
    CONSTRAINT PK_TA_MONEDAS PRIMARY KEY (CODIGO)
);

-- exchange rates of currencies 1 to 5
CREATE TABLE ta_cotizacion (
    fecha_hora datetime COLLATE SQLDATE NOT NULL,
    Moneda1 money,
    moneda2 money,
    moneda3 money,
    moneda4 money,
    moneda5 money,
    CONSTRAINT PK_ta_cotizacion PRIMARY KEY (fecha_hora)
);

-- cash desks
CREATE TABLE TA_CAJAS (
    IdCajas char(4) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_IdCajas CHECK (length(IdCajas) <= 4),
    Descripcion varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Descripcion CHECK (length(Descripcion) <= 50),
    CONSTRAINT PK_TA_CAJAS PRIMARY KEY (IdCajas)
);

-- cash desks
CREATE VIEW V_TA_Cajas AS SELECT * FROM TA_CAJAS;
CREATE TRIGGER TI_V_TA_Cajas INSTEAD OF INSERT ON V_TA_Cajas
BEGIN
    INSERT INTO TA_CAJAS (
        IdCajas, Descripcion)
    VALUES (
        NEW.IdCajas, NEW.Descripcion);
END;
CREATE TRIGGER TU_V_TA_Cajas INSTEAD OF UPDATE ON V_TA_Cajas
BEGIN
    UPDATE TA_CAJAS SET
        IdCajas = NEW.IdCajas,
        Descripcion = NEW.Descripcion
    WHERE IdCajas = OLD.IdCajas;
END;
CREATE TRIGGER TD_V_TA_Cajas INSTEAD OF DELETE ON V_TA_Cajas
BEGIN
    DELETE FROM TA_CAJAS WHERE IdCajas = OLD.IdCajas;
END;

-- warehouses
CREATE TABLE TA_Deposito (
    IdDeposito char(4) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_IdDeposito CHECK (length(IdDeposito) <= 4),
    Descripcion varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Descripcion CHECK (length(Descripcion) <= 50),
    Unidad varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Unidad CHECK (length(Unidad) <= 50),
    CONSTRAINT PK_TA_Deposito PRIMARY KEY (IdDeposito)
);

-- warehouses
CREATE VIEW V_TA_DEPOSITO AS SELECT * FROM TA_Deposito;
CREATE TRIGGER TI_V_TA_DEPOSITO INSTEAD OF INSERT ON V_TA_DEPOSITO
BEGIN
    INSERT INTO TA_Deposito (
        IdDeposito, Descripcion, Unidad)
    VALUES (
        NEW.IdDeposito, NEW.Descripcion, NEW.Unidad);
END;
CREATE TRIGGER TU_V_TA_DEPOSITO INSTEAD OF UPDATE ON V_TA_DEPOSITO
BEGIN
    UPDATE TA_Deposito SET
        IdDeposito = NEW.IdDeposito,
        Descripcion = NEW.Descripcion,
        Unidad = NEW.Unidad
    WHERE IdDeposito = OLD.IdDeposito;
END;
CREATE TRIGGER TD_V_TA_DEPOSITO INSTEAD OF DELETE ON V_TA_DEPOSITO
BEGIN
    DELETE FROM TA_Deposito WHERE IdDeposito = OLD.IdDeposito;
END;

-- Articles, prices and price lists

-- the article master (base of V_MA_ARTICULOS); ID is the automatic barcode and the grid key
CREATE TABLE MA_ARTICULOS (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    IdArticulo char(25) COLLATE SQLSRV NOT NULL UNIQUE
        CONSTRAINT CK_LEN_IdArticulo CHECK (length(IdArticulo) <= 25),
    Descripcion varchar(150) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_Descripcion CHECK (length(Descripcion) <= 150),
    IdUnidad char(4) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_IdUnidad CHECK (length(IdUnidad) <= 4),
    IdRubro char(4) COLLATE SQLSRV
        CONSTRAINT CK_LEN_IdRubro CHECK (length(IdRubro) <= 4),
    IdTipo char(4) COLLATE SQLSRV
        CONSTRAINT CK_LEN_IdTipo CHECK (length(IdTipo) <= 4),
    IdFamilia varchar(12) COLLATE SQLSRV
        CONSTRAINT CK_LEN_IdFamilia CHECK (length(IdFamilia) <= 12),
    Moneda char(4) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Moneda CHECK (length(Moneda) <= 4),
    CuentaProveedor varchar(15) COLLATE SQLSRV
        CONSTRAINT CK_LEN_CuentaProveedor CHECK (length(CuentaProveedor) <= 15),
    CodigoArtProveedor char(25) COLLATE SQLSRV
        CONSTRAINT CK_LEN_CodigoArtProveedor CHECK (length(CodigoArtProveedor) <= 25),
    CodigoBarra char(25) COLLATE SQLSRV
        CONSTRAINT CK_LEN_CodigoBarra CHECK (length(CodigoBarra) <= 25),
    CODIGOBARRADUN char(25) COLLATE SQLSRV
        CONSTRAINT CK_LEN_CODIGOBARRADUN CHECK (length(CODIGOBARRADUN) <= 25),
    CODIGOBARRA1 char(25) COLLATE SQLSRV
        CONSTRAINT CK_LEN_CODIGOBARRA1 CHECK (length(CODIGOBARRA1) <= 25),
    CODIGOBARRA2 char(25) COLLATE SQLSRV
        CONSTRAINT CK_LEN_CODIGOBARRA2 CHECK (length(CODIGOBARRA2) <= 25),
    CODIGOBARRA3 char(25) COLLATE SQLSRV
        CONSTRAINT CK_LEN_CODIGOBARRA3 CHECK (length(CODIGOBARRA3) <= 25),
    CODIGOBARRA4 char(25) COLLATE SQLSRV
        CONSTRAINT CK_LEN_CODIGOBARRA4 CHECK (length(CODIGOBARRA4) <= 25),
    UD_TTE char(4) COLLATE SQLSRV
        CONSTRAINT CK_LEN_UD_TTE CHECK (length(UD_TTE) <= 4),
    UMCB1 char(4) COLLATE SQLSRV
        CONSTRAINT CK_LEN_UMCB1 CHECK (length(UMCB1) <= 4),
    UMCB2 char(4) COLLATE SQLSRV
        CONSTRAINT CK_LEN_UMCB2 CHECK (length(UMCB2) <= 4),
    UMCB3 char(4) COLLATE SQLSRV
        CONSTRAINT CK_LEN_UMCB3 CHECK (length(UMCB3) <= 4),
    UMCB4 char(4) COLLATE SQLSRV
        CONSTRAINT CK_LEN_UMCB4 CHECK (length(UMCB4) <= 4),
    UD_CPRA char(4) COLLATE SQLSRV
        CONSTRAINT CK_LEN_UD_CPRA CHECK (length(UD_CPRA) <= 4),
    UD_STOCK char(4) COLLATE SQLSRV
        CONSTRAINT CK_LEN_UD_STOCK CHECK (length(UD_STOCK) <= 4),
    CuentaContable varchar(15) COLLATE SQLSRV
        CONSTRAINT CK_LEN_CuentaContable CHECK (length(CuentaContable) <= 15),
    CuentaContableC varchar(15) COLLATE SQLSRV
        CONSTRAINT CK_LEN_CuentaContableC CHECK (length(CuentaContableC) <= 15),
    IDCategoria char(4) COLLATE SQLSRV
        CONSTRAINT CK_LEN_IDCategoria CHECK (length(IDCategoria) <= 4),
    politicaprecios char(4) COLLATE SQLSRV
        CONSTRAINT CK_LEN_politicaprecios CHECK (length(politicaprecios) <= 4),
    PRECIO1 money,
    PRECIO2 money,
    PRECIO3 money,
    PRECIO4 money,
    PRECIO5 money,
    PRECIO6 money,
    PRECIO7 money,
    PRECIO8 money,
    Costo money,
    Utl_P1 numeric(18,4),
    Utl_P2 numeric(18,4),
    Utl_P3 numeric(18,4),
    Utl_P4 numeric(18,4),
    Utl_P5 numeric(18,4),
    Utl_P6 numeric(18,4),
    Utl_P7 numeric(18,4),
    Utl_P8 numeric(18,4),
    Impuestos money,
    TasaIVA numeric(18,4),
    Exento bit NOT NULL DEFAULT 0,
    Suspendido bit NOT NULL DEFAULT 0,
    Pesable bit NOT NULL DEFAULT 0,
    UsaSerie bit NOT NULL DEFAULT 0,
    UsaLote bit NOT NULL DEFAULT 0,
    TalleDefault varchar(10) COLLATE SQLSRV
        CONSTRAINT CK_LEN_TalleDefault CHECK (length(TalleDefault) <= 10),
    CantidadPropuesta numeric(18,4),
    RutaImagen varchar(150) COLLATE SQLSRV
        CONSTRAINT CK_LEN_RutaImagen CHECK (length(RutaImagen) <= 150),
    Imagen image,
    DESDETRIGGER bit DEFAULT 0,
    fhultimocosto datetime COLLATE SQLDATE,
    fhalta datetime COLLATE SQLDATE,
    FhDtoDesde datetime COLLATE SQLDATE,
    FhDtoHasta datetime COLLATE SQLDATE,
    Dto4 float,
    Dto5 float,
    Dto6 float,
    Dto7 float,
    Dto8 float,
    Dto9 float,
    Rec1 float,
    Rec2 float,
    Rec3 float
);
-- The grid's sort by description (ties by ID). The list's filter sits on
-- MA_PRECIOS: Suspendido and IdArticulo here let the sort pass over the
-- articles outside the list without reading their rows.
CREATE INDEX IX_MA_ARTICULOS_Descripcion ON MA_ARTICULOS (Descripcion, ID, Suspendido, IdArticulo);
CREATE INDEX IX_MA_ARTICULOS_CodigoBarra ON MA_ARTICULOS (CodigoBarra);
CREATE INDEX IX_MA_ARTICULOS_CODIGOBARRADUN ON MA_ARTICULOS (CODIGOBARRADUN) WHERE CODIGOBARRADUN IS NOT NULL;
CREATE INDEX IX_MA_ARTICULOS_CODIGOBARRA1 ON MA_ARTICULOS (CODIGOBARRA1) WHERE CODIGOBARRA1 IS NOT NULL;
CREATE INDEX IX_MA_ARTICULOS_CODIGOBARRA2 ON MA_ARTICULOS (CODIGOBARRA2) WHERE CODIGOBARRA2 IS NOT NULL;
CREATE INDEX IX_MA_ARTICULOS_CODIGOBARRA3 ON MA_ARTICULOS (CODIGOBARRA3) WHERE CODIGOBARRA3 IS NOT NULL;
CREATE INDEX IX_MA_ARTICULOS_CODIGOBARRA4 ON MA_ARTICULOS (CODIGOBARRA4) WHERE CODIGOBARRA4 IS NOT NULL;
CREATE INDEX IX_MA_ARTICULOS_CodigoArtProveedor_CuentaProveedor ON MA_ARTICULOS (CodigoArtProveedor, CuentaProveedor) WHERE CodigoArtProveedor IS NOT NULL;
-- The grid's sort by category or brand name walks the categories (brands)
-- in name order and each one's articles through these, in ID order.
CREATE INDEX IX_MA_ARTICULOS_IdRubro ON MA_ARTICULOS (IdRubro);
CREATE INDEX IX_MA_ARTICULOS_IdTipo ON MA_ARTICULOS (IdTipo);
CREATE INDEX IX_MA_ARTICULOS_IdFamilia ON MA_ARTICULOS (IdFamilia);
-- The grid's sort by unit and by kitchen/bar destination, ties by ID; as
-- for the description, an article outside the list is passed over within
-- the index.
CREATE INDEX IX_MA_ARTICULOS_IdUnidad ON MA_ARTICULOS (IdUnidad, ID, Suspendido, IdArticulo);
CREATE INDEX IX_MA_ARTICULOS_TalleDefault ON MA_ARTICULOS (TalleDefault, ID, Suspendido, IdArticulo);

-- articles as the program reads and writes them
CREATE VIEW V_MA_ARTICULOS AS SELECT * FROM MA_ARTICULOS;
CREATE TRIGGER TI_V_MA_ARTICULOS INSTEAD OF INSERT ON V_MA_ARTICULOS
BEGIN
    INSERT INTO MA_ARTICULOS (
        ID, IdArticulo, Descripcion, IdUnidad, IdRubro, IdTipo, IdFamilia, Moneda,
        CuentaProveedor, CodigoArtProveedor, CodigoBarra, CODIGOBARRADUN, CODIGOBARRA1,
        CODIGOBARRA2, CODIGOBARRA3, CODIGOBARRA4, UD_TTE, UMCB1, UMCB2, UMCB3, UMCB4, UD_CPRA,
        UD_STOCK, CuentaContable, CuentaContableC, IDCategoria, politicaprecios, PRECIO1,
        PRECIO2, PRECIO3, PRECIO4, PRECIO5, PRECIO6, PRECIO7, PRECIO8, Costo, Utl_P1, Utl_P2,
        Utl_P3, Utl_P4, Utl_P5, Utl_P6, Utl_P7, Utl_P8, Impuestos, TasaIVA, Exento, Suspendido,
        Pesable, UsaSerie, UsaLote, TalleDefault, CantidadPropuesta, RutaImagen, Imagen,
        DESDETRIGGER, fhultimocosto, fhalta, FhDtoDesde, FhDtoHasta, Dto4, Dto5, Dto6, Dto7,
        Dto8, Dto9, Rec1, Rec2, Rec3)
    VALUES (
        NEW.ID, NEW.IdArticulo, NEW.Descripcion, NEW.IdUnidad, NEW.IdRubro, NEW.IdTipo,
        NEW.IdFamilia, NEW.Moneda, NEW.CuentaProveedor, NEW.CodigoArtProveedor, NEW.CodigoBarra,
        NEW.CODIGOBARRADUN, NEW.CODIGOBARRA1, NEW.CODIGOBARRA2, NEW.CODIGOBARRA3,
        NEW.CODIGOBARRA4, NEW.UD_TTE, NEW.UMCB1, NEW.UMCB2, NEW.UMCB3, NEW.UMCB4, NEW.UD_CPRA,
        NEW.UD_STOCK, NEW.CuentaContable, NEW.CuentaContableC, NEW.IDCategoria,
        NEW.politicaprecios, NEW.PRECIO1, NEW.PRECIO2, NEW.PRECIO3, NEW.PRECIO4, NEW.PRECIO5,
        NEW.PRECIO6, NEW.PRECIO7, NEW.PRECIO8, NEW.Costo, NEW.Utl_P1, NEW.Utl_P2, NEW.Utl_P3,
        NEW.Utl_P4, NEW.Utl_P5, NEW.Utl_P6, NEW.Utl_P7, NEW.Utl_P8, NEW.Impuestos, NEW.TasaIVA,
        COALESCE(NEW.Exento, 0), COALESCE(NEW.Suspendido, 0), COALESCE(NEW.Pesable, 0),
        COALESCE(NEW.UsaSerie, 0), COALESCE(NEW.UsaLote, 0), NEW.TalleDefault,
        NEW.CantidadPropuesta, NEW.RutaImagen, NEW.Imagen, COALESCE(NEW.DESDETRIGGER, 0),
        NEW.fhultimocosto, NEW.fhalta, NEW.FhDtoDesde, NEW.FhDtoHasta, NEW.Dto4, NEW.Dto5,
        NEW.Dto6, NEW.Dto7, NEW.Dto8, NEW.Dto9, NEW.Rec1, NEW.Rec2, NEW.Rec3);
END;
CREATE TRIGGER TU_V_MA_ARTICULOS INSTEAD OF UPDATE ON V_MA_ARTICULOS
BEGIN
    UPDATE MA_ARTICULOS SET
        IdArticulo = NEW.IdArticulo,
        Descripcion = NEW.Descripcion,
        IdUnidad = NEW.IdUnidad,
        IdRubro = NEW.IdRubro,
        IdTipo = NEW.IdTipo,
        IdFamilia = NEW.IdFamilia,
        Moneda = NEW.Moneda,
        CuentaProveedor = NEW.CuentaProveedor,
        CodigoArtProveedor = NEW.CodigoArtProveedor,
        CodigoBarra = NEW.CodigoBarra,
        CODIGOBARRADUN = NEW.CODIGOBARRADUN,
        CODIGOBARRA1 = NEW.CODIGOBARRA1,
        CODIGOBARRA2 = NEW.CODIGOBARRA2,
        CODIGOBARRA3 = NEW.CODIGOBARRA3,
        CODIGOBARRA4 = NEW.CODIGOBARRA4,
        UD_TTE = NEW.UD_TTE,
        UMCB1 = NEW.UMCB1,
        UMCB2 = NEW.UMCB2,
        UMCB3 = NEW.UMCB3,
        UMCB4 = NEW.UMCB4,
        UD_CPRA = NEW.UD_CPRA,
        UD_STOCK = NEW.UD_STOCK,
        CuentaContable = NEW.CuentaContable,
        CuentaContableC = NEW.CuentaContableC,
        IDCategoria = NEW.IDCategoria,
        politicaprecios = NEW.politicaprecios,
        PRECIO1 = NEW.PRECIO1,
        PRECIO2 = NEW.PRECIO2,
        PRECIO3 = NEW.PRECIO3,
        PRECIO4 = NEW.PRECIO4,
        PRECIO5 = NEW.PRECIO5,
        PRECIO6 = NEW.PRECIO6,
        PRECIO7 = NEW.PRECIO7,
        PRECIO8 = NEW.PRECIO8,
        Costo = NEW.Costo,
        Utl_P1 = NEW.Utl_P1,
        Utl_P2 = NEW.Utl_P2,
        Utl_P3 = NEW.Utl_P3,
        Utl_P4 = NEW.Utl_P4,
        Utl_P5 = NEW.Utl_P5,
        Utl_P6 = NEW.Utl_P6,
        Utl_P7 = NEW.Utl_P7,
        Utl_P8 = NEW.Utl_P8,
        Impuestos = NEW.Impuestos,
        TasaIVA = NEW.TasaIVA,
        Exento = NEW.Exento,
        Suspendido = NEW.Suspendido,
        Pesable = NEW.Pesable,
        UsaSerie = NEW.UsaSerie,
        UsaLote = NEW.UsaLote,
        TalleDefault = NEW.TalleDefault,
        CantidadPropuesta = NEW.CantidadPropuesta,
        RutaImagen = NEW.RutaImagen,
        Imagen = NEW.Imagen,
        DESDETRIGGER = NEW.DESDETRIGGER,
        fhultimocosto = NEW.fhultimocosto,
        fhalta = NEW.fhalta,
        FhDtoDesde = NEW.FhDtoDesde,
        FhDtoHasta = NEW.FhDtoHasta,
        Dto4 = NEW.Dto4,
        Dto5 = NEW.Dto5,
        Dto6 = NEW.Dto6,
        Dto7 = NEW.Dto7,
        Dto8 = NEW.Dto8,
        Dto9 = NEW.Dto9,
        Rec1 = NEW.Rec1,
        Rec2 = NEW.Rec2,
        Rec3 = NEW.Rec3
    WHERE ID = OLD.ID;
END;
CREATE TRIGGER TD_V_MA_ARTICULOS INSTEAD OF DELETE ON V_MA_ARTICULOS
BEGIN
    DELETE FROM MA_ARTICULOS WHERE ID = OLD.ID;
END;

-- price-list headers
CREATE TABLE MA_PRECIOSCAB (
    IdLista char(4) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_IdLista CHECK (length(IdLista) <= 4),
    Nombre varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Nombre CHECK (length(Nombre) <= 50),
    TIPOLISTA char(1) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_TIPOLISTA CHECK (length(TIPOLISTA) <= 1),
    CONSTRAINT PK_MA_PRECIOSCAB PRIMARY KEY (IdLista, TIPOLISTA)
);

-- price-list headers
CREATE VIEW V_MA_PRECIOSCAB AS SELECT * FROM MA_PRECIOSCAB;
CREATE TRIGGER TI_V_MA_PRECIOSCAB INSTEAD OF INSERT ON V_MA_PRECIOSCAB
BEGIN
    INSERT INTO MA_PRECIOSCAB (
        IdLista, Nombre, TIPOLISTA)
    VALUES (
        NEW.IdLista, NEW.Nombre, NEW.TIPOLISTA);
END;
CREATE TRIGGER TU_V_MA_PRECIOSCAB INSTEAD OF UPDATE ON V_MA_PRECIOSCAB
BEGIN
    UPDATE MA_PRECIOSCAB SET
        IdLista = NEW.IdLista,
        Nombre = NEW.Nombre,
        TIPOLISTA = NEW.TIPOLISTA
    WHERE IdLista = OLD.IdLista AND TIPOLISTA = OLD.TIPOLISTA;
END;
CREATE TRIGGER TD_V_MA_PRECIOSCAB INSTEAD OF DELETE ON V_MA_PRECIOSCAB
BEGIN
    DELETE FROM MA_PRECIOSCAB WHERE IdLista = OLD.IdLista AND TIPOLISTA = OLD.TIPOLISTA;
END;

-- price-list rows of the articles (base of V_MA_PRECIOS)
CREATE TABLE MA_PRECIOS (
    IDLISTA char(4) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_IDLISTA CHECK (length(IDLISTA) <= 4),
    TIPOLISTA char(1) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_TIPOLISTA CHECK (length(TIPOLISTA) <= 1),
    IDARTICULO char(25) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_IDARTICULO CHECK (length(IDARTICULO) <= 25),
    NOMBRE varchar(50) COLLATE SQLSRV
        CONSTRAINT CK_LEN_NOMBRE CHECK (length(NOMBRE) <= 50),
    DESCRIPCIONARTICULO varchar(150) COLLATE SQLSRV
        CONSTRAINT CK_LEN_DESCRIPCIONARTICULO CHECK (length(DESCRIPCIONARTICULO) <= 150),
    RUBRO char(4) COLLATE SQLSRV
        CONSTRAINT CK_LEN_RUBRO CHECK (length(RUBRO) <= 4),
    Idunidad char(4) COLLATE SQLSRV
        CONSTRAINT CK_LEN_Idunidad CHECK (length(Idunidad) <= 4),
    CUENTAPROVEEDOR varchar(15) COLLATE SQLSRV
        CONSTRAINT CK_LEN_CUENTAPROVEEDOR CHECK (length(CUENTAPROVEEDOR) <= 15),
    COSTO money,
    PRECIO1 money,
    PRECIO2 money,
    PRECIO3 money,
    PRECIO4 money,
    PRECIO5 money,
    PRECIO6 money,
    PRECIO7 money,
    PRECIO8 money,
    Precio money,
    IDMONEDA char(4) COLLATE SQLSRV
        CONSTRAINT CK_LEN_IDMONEDA CHECK (length(IDMONEDA) <= 4),
    UTILIDAD numeric(18,4),
    ConIVA bit,
    DESDETRIGGER bit DEFAULT 0,
    IDARTICULOPROVEEDOR char(25) COLLATE SQLSRV
        CONSTRAINT CK_LEN_IDARTICULOPROVEEDOR CHECK (length(IDARTICULOPROVEEDOR) <= 25),
    fhofertadesde datetime COLLATE SQLDATE,
    fhofertahasta datetime COLLATE SQLDATE,
    CONSTRAINT PK_MA_PRECIOS PRIMARY KEY (IDLISTA, TIPOLISTA, IDARTICULO)
);
CREATE INDEX IX_MA_PRECIOS_IDARTICULO_IDLISTA ON MA_PRECIOS (IDARTICULO, IDLISTA);
CREATE INDEX IX_MA_PRECIOS_IDARTICULOPROVEEDOR ON MA_PRECIOS (IDARTICULOPROVEEDOR) WHERE IDARTICULOPROVEEDOR IS NOT NULL;

-- price-list rows
CREATE VIEW V_MA_PRECIOS AS SELECT * FROM MA_PRECIOS;
CREATE TRIGGER TI_V_MA_PRECIOS INSTEAD OF INSERT ON V_MA_PRECIOS
BEGIN
    INSERT INTO MA_PRECIOS (
        IDLISTA, TIPOLISTA, IDARTICULO, NOMBRE, DESCRIPCIONARTICULO, RUBRO, Idunidad,
        CUENTAPROVEEDOR, COSTO, PRECIO1, PRECIO2, PRECIO3, PRECIO4, PRECIO5, PRECIO6, PRECIO7,
        PRECIO8, Precio, IDMONEDA, UTILIDAD, ConIVA, DESDETRIGGER, IDARTICULOPROVEEDOR,
        fhofertadesde, fhofertahasta)
    VALUES (
        NEW.IDLISTA, NEW.TIPOLISTA, NEW.IDARTICULO, NEW.NOMBRE, NEW.DESCRIPCIONARTICULO,
        NEW.RUBRO, NEW.Idunidad, NEW.CUENTAPROVEEDOR, NEW.COSTO, NEW.PRECIO1, NEW.PRECIO2,
        NEW.PRECIO3, NEW.PRECIO4, NEW.PRECIO5, NEW.PRECIO6, NEW.PRECIO7, NEW.PRECIO8,
        NEW.Precio, NEW.IDMONEDA, NEW.UTILIDAD, NEW.ConIVA, COALESCE(NEW.DESDETRIGGER, 0),
        NEW.IDARTICULOPROVEEDOR, NEW.fhofertadesde, NEW.fhofertahasta);
END;
CREATE TRIGGER TU_V_MA_PRECIOS INSTEAD OF UPDATE ON V_MA_PRECIOS
BEGIN
    UPDATE MA_PRECIOS SET
        IDLISTA = NEW.IDLISTA,
        TIPOLISTA = NEW.TIPOLISTA,
        IDARTICULO = NEW.IDARTICULO,
        NOMBRE = NEW.NOMBRE,
        DESCRIPCIONARTICULO = NEW.DESCRIPCIONARTICULO,
        RUBRO = NEW.RUBRO,
        Idunidad = NEW.Idunidad,
        CUENTAPROVEEDOR = NEW.CUENTAPROVEEDOR,
        COSTO = NEW.COSTO,
        PRECIO1 = NEW.PRECIO1,
        PRECIO2 = NEW.PRECIO2,
        PRECIO3 = NEW.PRECIO3,
        PRECIO4 = NEW.PRECIO4,
        PRECIO5 = NEW.PRECIO5,
        PRECIO6 = NEW.PRECIO6,
        PRECIO7 = NEW.PRECIO7,
        PRECIO8 = NEW.PRECIO8,
        Precio = NEW.Precio,
        IDMONEDA = NEW.IDMONEDA,
        UTILIDAD = NEW.UTILIDAD,
        ConIVA = NEW.ConIVA,
        DESDETRIGGER = NEW.DESDETRIGGER,
        IDARTICULOPROVEEDOR = NEW.IDARTICULOPROVEEDOR,
        fhofertadesde = NEW.fhofertadesde,
        fhofertahasta = NEW.fhofertahasta
    WHERE IDLISTA = OLD.IDLISTA AND TIPOLISTA = OLD.TIPOLISTA AND IDARTICULO = OLD.IDARTICULO;
END;
CREATE TRIGGER TD_V_MA_PRECIOS INSTEAD OF DELETE ON V_MA_PRECIOS
BEGIN
    DELETE FROM MA_PRECIOS WHERE IDLISTA = OLD.IDLISTA AND TIPOLISTA = OLD.TIPOLISTA AND IDARTICULO = OLD.IDARTICULO;
END;

-- The grid's text search over the price sheets, for the embedded engine:
-- trigram tables whose matches hold every article a LIKE '%text%' on the
-- sheets' shown columns finds (the LIKE still decides; the trigrams only
-- narrow the rows it reads). One row per article (rowid = ID) with its ID,
-- code, description, unit, destination and own first price, and one per
-- sale price-list row with its first price (rowid = the article's ID * 10000
-- + the list's number), so that a search of one list reads only that
-- list's rows. Only lists coded as the
-- program codes them (a number of 1 to 9999, right-aligned in 4
-- characters) have rows. Prices are written as the search converts a money
-- value (two decimals), and as it converts a bare number when that is not
-- already part of it. Category and brand names are searched in their own
-- small tables, through the article's category and brand (the brand's
-- index is with the article's indexes above). The article texts are held as
-- the LIKE compares them (NFC, case folded), so that a text NFC changes is
-- found by its pieces as the LIKE finds it, with their control characters
-- as blanks (QV_SEARCH_TEXT: the tables' tokenizer ends a text at a NUL);
-- a file whose view is not this one is brought to it when opened
-- (UpgradeSearchTexts).
CREATE VIEW V_MA_ARTICULOS_BUSQUEDA AS
SELECT ID, QV_SEARCH_TEXT(ID || ' ' || trim(IdArticulo) || ' ' || Descripcion || ' ' || trim(IdUnidad) || ' ' ||
    COALESCE(TalleDefault, '') || ' ' ||
    COALESCE(QV_CONVERT('NVARCHAR(4000)', PRECIO1, NULL, 'money') ||
        CASE WHEN instr(QV_CONVERT('NVARCHAR(4000)', PRECIO1, NULL, 'money'), QV_CONVERT('NVARCHAR(4000)', PRECIO1)) > 0
        THEN '' ELSE ' ' || QV_CONVERT('NVARCHAR(4000)', PRECIO1) END, '')) AS Texto
FROM MA_ARTICULOS;
CREATE VIEW V_MA_PRECIOS_BUSQUEDA AS
SELECT A.ID * 10000 + CAST(P.IDLISTA AS INTEGER) AS Fila, P.IDLISTA AS IDLISTA, P.TIPOLISTA AS TIPOLISTA,
    P.IDARTICULO AS IDARTICULO,
    COALESCE(QV_CONVERT('NVARCHAR(4000)', P.PRECIO1, NULL, 'money') ||
        CASE WHEN instr(QV_CONVERT('NVARCHAR(4000)', P.PRECIO1, NULL, 'money'), QV_CONVERT('NVARCHAR(4000)', P.PRECIO1)) > 0
        THEN '' ELSE ' ' || QV_CONVERT('NVARCHAR(4000)', P.PRECIO1) END, '') AS Texto
FROM MA_PRECIOS P JOIN MA_ARTICULOS A ON A.IdArticulo = P.IDARTICULO
WHERE P.TIPOLISTA = 'V' AND (P.IDLISTA GLOB '   [1-9]' OR P.IDLISTA GLOB '  [1-9][0-9]'
    OR P.IDLISTA GLOB ' [1-9][0-9][0-9]' OR P.IDLISTA GLOB '[1-9][0-9][0-9][0-9]');
CREATE VIRTUAL TABLE MA_ARTICULOS_BUSQUEDA USING fts5(Texto, tokenize = 'trigram case_sensitive 0', columnsize = 0);
CREATE VIRTUAL TABLE MA_PRECIOS_BUSQUEDA USING fts5(Texto, tokenize = 'trigram case_sensitive 0', columnsize = 0);
-- A write only notes its article here (the trigram tables take each
-- statement as a segment of their own, and their statements are long to
-- compile into every write): a search reads the noted articles as found,
-- and first folds up to 20000 of them into the tables by deleting from the
-- view below.
CREATE TABLE MA_BUSQUEDA_PENDIENTE (ID INTEGER PRIMARY KEY);
CREATE VIEW V_MA_BUSQUEDA_PENDIENTE AS
SELECT COALESCE((SELECT ID FROM MA_BUSQUEDA_PENDIENTE ORDER BY ID LIMIT 1 OFFSET 19999),
                (SELECT max(ID) FROM MA_BUSQUEDA_PENDIENTE)) AS Hasta
WHERE EXISTS (SELECT 1 FROM MA_BUSQUEDA_PENDIENTE);
CREATE TRIGGER TB_V_MA_BUSQUEDA_PENDIENTE INSTEAD OF DELETE ON V_MA_BUSQUEDA_PENDIENTE
BEGIN
    DELETE FROM MA_ARTICULOS_BUSQUEDA WHERE rowid IN (SELECT ID FROM MA_BUSQUEDA_PENDIENTE WHERE ID <= OLD.Hasta);
    INSERT INTO MA_ARTICULOS_BUSQUEDA (rowid, Texto) SELECT ID, Texto FROM V_MA_ARTICULOS_BUSQUEDA
        WHERE ID IN (SELECT ID FROM MA_BUSQUEDA_PENDIENTE WHERE ID <= OLD.Hasta);
    -- CROSS JOIN: each noted article's range of rows, not a scan of them all.
    DELETE FROM MA_PRECIOS_BUSQUEDA WHERE rowid IN (SELECT F.rowid FROM MA_BUSQUEDA_PENDIENTE N
        CROSS JOIN MA_PRECIOS_BUSQUEDA F WHERE N.ID <= OLD.Hasta AND F.rowid BETWEEN N.ID * 10000 AND N.ID * 10000 + 9999);
    INSERT INTO MA_PRECIOS_BUSQUEDA (rowid, Texto) SELECT Fila, Texto FROM V_MA_PRECIOS_BUSQUEDA
        WHERE IDARTICULO IN (SELECT A.IdArticulo FROM MA_ARTICULOS A
                             WHERE A.ID IN (SELECT ID FROM MA_BUSQUEDA_PENDIENTE WHERE ID <= OLD.Hasta));
    DELETE FROM MA_BUSQUEDA_PENDIENTE WHERE ID <= OLD.Hasta;
END;
CREATE TRIGGER TB_MA_ARTICULOS_I AFTER INSERT ON MA_ARTICULOS
BEGIN
    INSERT INTO MA_BUSQUEDA_PENDIENTE (ID) SELECT NEW.ID
        WHERE NOT EXISTS (SELECT 1 FROM MA_BUSQUEDA_PENDIENTE WHERE ID = NEW.ID);
END;
-- Only a change of what the row shows counts.
CREATE TRIGGER TB_MA_ARTICULOS_U AFTER UPDATE ON MA_ARTICULOS
WHEN OLD.ID IS NOT NEW.ID OR OLD.IdArticulo IS NOT NEW.IdArticulo OR OLD.Descripcion IS NOT NEW.Descripcion
    OR OLD.IdUnidad IS NOT NEW.IdUnidad OR OLD.TalleDefault IS NOT NEW.TalleDefault OR OLD.PRECIO1 IS NOT NEW.PRECIO1
BEGIN
    INSERT INTO MA_BUSQUEDA_PENDIENTE (ID) SELECT OLD.ID
        WHERE NOT EXISTS (SELECT 1 FROM MA_BUSQUEDA_PENDIENTE WHERE ID = OLD.ID);
    INSERT INTO MA_BUSQUEDA_PENDIENTE (ID) SELECT NEW.ID
        WHERE NOT EXISTS (SELECT 1 FROM MA_BUSQUEDA_PENDIENTE WHERE ID = NEW.ID);
END;
CREATE TRIGGER TB_MA_ARTICULOS_D AFTER DELETE ON MA_ARTICULOS
BEGIN
    INSERT INTO MA_BUSQUEDA_PENDIENTE (ID) SELECT OLD.ID
        WHERE NOT EXISTS (SELECT 1 FROM MA_BUSQUEDA_PENDIENTE WHERE ID = OLD.ID);
END;
CREATE TRIGGER TB_MA_PRECIOS_I AFTER INSERT ON MA_PRECIOS
BEGIN
    INSERT INTO MA_BUSQUEDA_PENDIENTE (ID) SELECT ID FROM MA_ARTICULOS
        WHERE IdArticulo = NEW.IDARTICULO
            AND NOT EXISTS (SELECT 1 FROM MA_BUSQUEDA_PENDIENTE N WHERE N.ID = MA_ARTICULOS.ID);
END;
CREATE TRIGGER TB_MA_PRECIOS_U AFTER UPDATE ON MA_PRECIOS
WHEN OLD.IDARTICULO IS NOT NEW.IDARTICULO OR OLD.IDLISTA IS NOT NEW.IDLISTA OR OLD.TIPOLISTA IS NOT NEW.TIPOLISTA
    OR OLD.PRECIO1 IS NOT NEW.PRECIO1
BEGIN
    INSERT INTO MA_BUSQUEDA_PENDIENTE (ID) SELECT ID FROM MA_ARTICULOS
        WHERE IdArticulo IN (OLD.IDARTICULO, NEW.IDARTICULO)
            AND NOT EXISTS (SELECT 1 FROM MA_BUSQUEDA_PENDIENTE N WHERE N.ID = MA_ARTICULOS.ID);
END;
CREATE TRIGGER TB_MA_PRECIOS_D AFTER DELETE ON MA_PRECIOS
BEGIN
    INSERT INTO MA_BUSQUEDA_PENDIENTE (ID) SELECT ID FROM MA_ARTICULOS
        WHERE IdArticulo = OLD.IDARTICULO
            AND NOT EXISTS (SELECT 1 FROM MA_BUSQUEDA_PENDIENTE N WHERE N.ID = MA_ARTICULOS.ID);
END;

-- The main window's price sheet of one list, kept as a table as SQL Server
-- keeps an indexed view: the columns of VT_PLANILLA_PRECIOS_RESUMIDO (made
-- later by the program's script) with their types and collations, one row
-- per row of the view, so that a sort of one list walks one index with no
-- join and no skipping. The TV_ triggers below keep it exact; the engine
-- reads the view's SELECTs from it while the view and every view it reads
-- are defined as registered in ENGINE_VIEW_TABLES.
CREATE TABLE TV_PLANILLA_PRECIOS_RESUMIDO (
    ID INTEGER,
    IDARTICULO char(25) COLLATE SQLSRV NOT NULL,
    DESCRIPCION varchar(150) COLLATE SQLSRV NOT NULL,
    IDUNIDAD char(4) COLLATE SQLSRV NOT NULL,
    RUBRO varchar(50) COLLATE SQLSRV,
    MARCA varchar(50) COLLATE SQLSRV,
    PRECIO1 money,
    PRECIO2 money,
    PRECIO3 money,
    PRECIO4 money,
    PRECIO5 money,
    PRECIO6 money,
    PRECIO7 money,
    PRECIO8 money,
    IDLISTA char(4) COLLATE SQLSRV NOT NULL,
    DESTINO varchar(10) COLLATE SQLSRV,
    CONSTRAINT PK_TV_PLANILLA_PRECIOS_RESUMIDO PRIMARY KEY (IDLISTA, ID)
);
-- One per column the grid sorts by, ties by ID; ID alone finds an
-- article's rows in every list. A rowid table: a page read from a row
-- tests the rows it passes in the index, reading only the page's own.
CREATE INDEX IX_TV_PLANILLA_PRECIOS_RESUMIDO_IDARTICULO ON TV_PLANILLA_PRECIOS_RESUMIDO (IDLISTA, IDARTICULO, ID);
CREATE INDEX IX_TV_PLANILLA_PRECIOS_RESUMIDO_DESCRIPCION ON TV_PLANILLA_PRECIOS_RESUMIDO (IDLISTA, DESCRIPCION, ID);
CREATE INDEX IX_TV_PLANILLA_PRECIOS_RESUMIDO_IDUNIDAD ON TV_PLANILLA_PRECIOS_RESUMIDO (IDLISTA, IDUNIDAD, ID);
CREATE INDEX IX_TV_PLANILLA_PRECIOS_RESUMIDO_RUBRO ON TV_PLANILLA_PRECIOS_RESUMIDO (IDLISTA, RUBRO, ID);
CREATE INDEX IX_TV_PLANILLA_PRECIOS_RESUMIDO_MARCA ON TV_PLANILLA_PRECIOS_RESUMIDO (IDLISTA, MARCA, ID);
CREATE INDEX IX_TV_PLANILLA_PRECIOS_RESUMIDO_PRECIO1 ON TV_PLANILLA_PRECIOS_RESUMIDO (IDLISTA, PRECIO1, ID);
CREATE INDEX IX_TV_PLANILLA_PRECIOS_RESUMIDO_PRECIO2 ON TV_PLANILLA_PRECIOS_RESUMIDO (IDLISTA, PRECIO2, ID);
CREATE INDEX IX_TV_PLANILLA_PRECIOS_RESUMIDO_PRECIO3 ON TV_PLANILLA_PRECIOS_RESUMIDO (IDLISTA, PRECIO3, ID);
CREATE INDEX IX_TV_PLANILLA_PRECIOS_RESUMIDO_PRECIO4 ON TV_PLANILLA_PRECIOS_RESUMIDO (IDLISTA, PRECIO4, ID);
CREATE INDEX IX_TV_PLANILLA_PRECIOS_RESUMIDO_PRECIO5 ON TV_PLANILLA_PRECIOS_RESUMIDO (IDLISTA, PRECIO5, ID);
CREATE INDEX IX_TV_PLANILLA_PRECIOS_RESUMIDO_PRECIO6 ON TV_PLANILLA_PRECIOS_RESUMIDO (IDLISTA, PRECIO6, ID);
CREATE INDEX IX_TV_PLANILLA_PRECIOS_RESUMIDO_PRECIO7 ON TV_PLANILLA_PRECIOS_RESUMIDO (IDLISTA, PRECIO7, ID);
CREATE INDEX IX_TV_PLANILLA_PRECIOS_RESUMIDO_PRECIO8 ON TV_PLANILLA_PRECIOS_RESUMIDO (IDLISTA, PRECIO8, ID);
CREATE INDEX IX_TV_PLANILLA_PRECIOS_RESUMIDO_DESTINO ON TV_PLANILLA_PRECIOS_RESUMIDO (IDLISTA, DESTINO, ID);
CREATE INDEX IX_TV_PLANILLA_PRECIOS_RESUMIDO_ID ON TV_PLANILLA_PRECIOS_RESUMIDO (ID);

-- The view's rows as its joins and filters give them, from the base
-- tables, with the price row's rowid: what the triggers below (and the
-- demo's bulk fill) write into the table.
CREATE VIEW TV_PLANILLA_PRECIOS_FILAS AS
SELECT  P.rowid AS FilaPrecio, A.ID, A.IdArticulo AS IDARTICULO, A.Descripcion AS DESCRIPCION,
        A.IdUnidad AS IDUNIDAD, R.Descripcion AS RUBRO, T.Descripcion AS MARCA,
        P.PRECIO1, P.PRECIO2, P.PRECIO3, P.PRECIO4, P.PRECIO5, P.PRECIO6, P.PRECIO7, P.PRECIO8,
        P.IDLISTA, A.TalleDefault AS DESTINO
FROM    MA_PRECIOS P
        INNER JOIN MA_ARTICULOS A ON A.IdArticulo = P.IDARTICULO
        LEFT OUTER JOIN TA_Rubros R ON R.IdRubro = A.IdRubro
        LEFT OUTER JOIN TA_TipoArticulo T ON T.IdTipo = A.IdTipo
WHERE   P.TIPOLISTA = 'V' AND A.Suspendido = 0;

-- A price row's write carries its change into the table at once.
-- "Changed" is compared byte for byte where the table shows the value, and
-- under the column's collation where it is only a key looked up.
CREATE TRIGGER TV_MA_PRECIOS_I AFTER INSERT ON MA_PRECIOS
WHEN NEW.TIPOLISTA = 'V'
BEGIN
    INSERT OR REPLACE INTO TV_PLANILLA_PRECIOS_RESUMIDO
    SELECT ID, IDARTICULO, DESCRIPCION, IDUNIDAD, RUBRO, MARCA, PRECIO1, PRECIO2, PRECIO3, PRECIO4, PRECIO5, PRECIO6,
           PRECIO7, PRECIO8, IDLISTA, DESTINO
    FROM TV_PLANILLA_PRECIOS_FILAS WHERE FilaPrecio = NEW.rowid;
END;
CREATE TRIGGER TV_MA_PRECIOS_D AFTER DELETE ON MA_PRECIOS
WHEN OLD.TIPOLISTA = 'V'
BEGIN
    DELETE FROM TV_PLANILLA_PRECIOS_RESUMIDO
    WHERE IDLISTA = OLD.IDLISTA AND ID IN (SELECT ID FROM MA_ARTICULOS WHERE IdArticulo = OLD.IDARTICULO);
END;
-- a row moved to another list, type or article: its articles noted, as an
-- article's write is (below), so that a price save compiles no join
CREATE TRIGGER TV_MA_PRECIOS_U AFTER UPDATE OF IDLISTA, TIPOLISTA, IDARTICULO ON MA_PRECIOS
WHEN OLD.IDLISTA IS NOT NEW.IDLISTA COLLATE BINARY OR OLD.TIPOLISTA IS NOT NEW.TIPOLISTA COLLATE BINARY
    OR OLD.IDARTICULO IS NOT NEW.IDARTICULO COLLATE BINARY
BEGIN
    INSERT OR IGNORE INTO TV_PLANILLA_PRECIOS_PENDIENTE (ID)
    SELECT ID FROM MA_ARTICULOS WHERE IdArticulo IN (OLD.IDARTICULO, NEW.IDARTICULO);
END;
-- a price changed, on the row of the price row's place (a row moved there
-- is made when folded in). One statement for the eight prices: eight
-- guarded ones cost a price save more to compile than their index writes
-- spare, and the form's save sets all eight, as it did MA_PRECIOS' own
-- price indexes before this table took them over.
CREATE TRIGGER TV_MA_PRECIOS_P AFTER UPDATE OF PRECIO1, PRECIO2, PRECIO3, PRECIO4, PRECIO5, PRECIO6, PRECIO7, PRECIO8 ON MA_PRECIOS
WHEN NEW.TIPOLISTA = 'V'
    AND (OLD.PRECIO1 IS NOT NEW.PRECIO1 OR OLD.PRECIO2 IS NOT NEW.PRECIO2 OR OLD.PRECIO3 IS NOT NEW.PRECIO3
         OR OLD.PRECIO4 IS NOT NEW.PRECIO4 OR OLD.PRECIO5 IS NOT NEW.PRECIO5 OR OLD.PRECIO6 IS NOT NEW.PRECIO6
         OR OLD.PRECIO7 IS NOT NEW.PRECIO7 OR OLD.PRECIO8 IS NOT NEW.PRECIO8)
BEGIN
    UPDATE TV_PLANILLA_PRECIOS_RESUMIDO SET PRECIO1 = NEW.PRECIO1, PRECIO2 = NEW.PRECIO2, PRECIO3 = NEW.PRECIO3,
        PRECIO4 = NEW.PRECIO4, PRECIO5 = NEW.PRECIO5, PRECIO6 = NEW.PRECIO6, PRECIO7 = NEW.PRECIO7, PRECIO8 = NEW.PRECIO8
    WHERE IDLISTA = NEW.IDLISTA AND ID IN (SELECT ID FROM MA_ARTICULOS WHERE IdArticulo = NEW.IDARTICULO);
END;
-- An article's write only notes it (its triggers would be compiled into
-- every statement that writes an article, as a bulk action's hundreds of
-- them): its rows are made again from the view's joins when the table is
-- next read, by deleting from V_TV_PLANILLA_PRECIOS_PENDIENTE, which the
-- engine does before it reads the table (ENGINE_VIEW_TABLES.REFRESH). Only
-- what the rows show or are filtered on counts.
CREATE TABLE TV_PLANILLA_PRECIOS_PENDIENTE (ID INTEGER PRIMARY KEY);
CREATE TRIGGER TV_MA_ARTICULOS_I AFTER INSERT ON MA_ARTICULOS
BEGIN
    INSERT OR IGNORE INTO TV_PLANILLA_PRECIOS_PENDIENTE (ID) VALUES (NEW.ID);
END;
CREATE TRIGGER TV_MA_ARTICULOS_D AFTER DELETE ON MA_ARTICULOS
BEGIN
    INSERT OR IGNORE INTO TV_PLANILLA_PRECIOS_PENDIENTE (ID) VALUES (OLD.ID);
END;
CREATE TRIGGER TV_MA_ARTICULOS_U AFTER UPDATE OF ID, IdArticulo, Descripcion, IdUnidad, IdRubro, IdTipo, TalleDefault,
    Suspendido ON MA_ARTICULOS
WHEN OLD.ID IS NOT NEW.ID OR OLD.IdArticulo IS NOT NEW.IdArticulo COLLATE BINARY
    OR OLD.Descripcion IS NOT NEW.Descripcion COLLATE BINARY OR OLD.IdUnidad IS NOT NEW.IdUnidad COLLATE BINARY
    OR OLD.IdRubro IS NOT NEW.IdRubro OR OLD.IdTipo IS NOT NEW.IdTipo
    OR OLD.TalleDefault IS NOT NEW.TalleDefault COLLATE BINARY OR OLD.Suspendido IS NOT NEW.Suspendido
BEGIN
    INSERT OR IGNORE INTO TV_PLANILLA_PRECIOS_PENDIENTE (ID) VALUES (OLD.ID), (NEW.ID);
END;
-- The noted articles' rows: those the view no longer gives (or gives for
-- another code or list text: another price row) out, those it gives that
-- are missing in, and each shown column written only where it differs.
CREATE VIEW V_TV_PLANILLA_PRECIOS_PENDIENTE AS
SELECT 1 AS Pendientes WHERE EXISTS (SELECT 1 FROM TV_PLANILLA_PRECIOS_PENDIENTE);
CREATE TRIGGER TV_V_TV_PLANILLA_PRECIOS_PENDIENTE INSTEAD OF DELETE ON V_TV_PLANILLA_PRECIOS_PENDIENTE
BEGIN
    DELETE FROM TV_PLANILLA_PRECIOS_RESUMIDO
    WHERE ID IN (SELECT ID FROM TV_PLANILLA_PRECIOS_PENDIENTE)
        AND NOT EXISTS (SELECT 1 FROM TV_PLANILLA_PRECIOS_FILAS F
                        WHERE F.ID = TV_PLANILLA_PRECIOS_RESUMIDO.ID
                            AND F.IDLISTA = TV_PLANILLA_PRECIOS_RESUMIDO.IDLISTA COLLATE BINARY
                            AND F.IDARTICULO = TV_PLANILLA_PRECIOS_RESUMIDO.IDARTICULO COLLATE BINARY);
    INSERT INTO TV_PLANILLA_PRECIOS_RESUMIDO
    SELECT ID, IDARTICULO, DESCRIPCION, IDUNIDAD, RUBRO, MARCA, PRECIO1, PRECIO2, PRECIO3, PRECIO4, PRECIO5, PRECIO6,
           PRECIO7, PRECIO8, IDLISTA, DESTINO
    FROM TV_PLANILLA_PRECIOS_FILAS F
    WHERE F.ID IN (SELECT ID FROM TV_PLANILLA_PRECIOS_PENDIENTE)
        AND NOT EXISTS (SELECT 1 FROM TV_PLANILLA_PRECIOS_RESUMIDO K WHERE K.IDLISTA = F.IDLISTA AND K.ID = F.ID);
    UPDATE TV_PLANILLA_PRECIOS_RESUMIDO SET DESCRIPCION = F.DESCRIPCION FROM TV_PLANILLA_PRECIOS_FILAS F
    WHERE TV_PLANILLA_PRECIOS_RESUMIDO.ID IN (SELECT ID FROM TV_PLANILLA_PRECIOS_PENDIENTE)
        AND F.ID = TV_PLANILLA_PRECIOS_RESUMIDO.ID AND F.IDLISTA = TV_PLANILLA_PRECIOS_RESUMIDO.IDLISTA
        AND F.DESCRIPCION IS NOT TV_PLANILLA_PRECIOS_RESUMIDO.DESCRIPCION COLLATE BINARY;
    UPDATE TV_PLANILLA_PRECIOS_RESUMIDO SET IDUNIDAD = F.IDUNIDAD FROM TV_PLANILLA_PRECIOS_FILAS F
    WHERE TV_PLANILLA_PRECIOS_RESUMIDO.ID IN (SELECT ID FROM TV_PLANILLA_PRECIOS_PENDIENTE)
        AND F.ID = TV_PLANILLA_PRECIOS_RESUMIDO.ID AND F.IDLISTA = TV_PLANILLA_PRECIOS_RESUMIDO.IDLISTA
        AND F.IDUNIDAD IS NOT TV_PLANILLA_PRECIOS_RESUMIDO.IDUNIDAD COLLATE BINARY;
    UPDATE TV_PLANILLA_PRECIOS_RESUMIDO SET RUBRO = F.RUBRO FROM TV_PLANILLA_PRECIOS_FILAS F
    WHERE TV_PLANILLA_PRECIOS_RESUMIDO.ID IN (SELECT ID FROM TV_PLANILLA_PRECIOS_PENDIENTE)
        AND F.ID = TV_PLANILLA_PRECIOS_RESUMIDO.ID AND F.IDLISTA = TV_PLANILLA_PRECIOS_RESUMIDO.IDLISTA
        AND F.RUBRO IS NOT TV_PLANILLA_PRECIOS_RESUMIDO.RUBRO COLLATE BINARY;
    UPDATE TV_PLANILLA_PRECIOS_RESUMIDO SET MARCA = F.MARCA FROM TV_PLANILLA_PRECIOS_FILAS F
    WHERE TV_PLANILLA_PRECIOS_RESUMIDO.ID IN (SELECT ID FROM TV_PLANILLA_PRECIOS_PENDIENTE)
        AND F.ID = TV_PLANILLA_PRECIOS_RESUMIDO.ID AND F.IDLISTA = TV_PLANILLA_PRECIOS_RESUMIDO.IDLISTA
        AND F.MARCA IS NOT TV_PLANILLA_PRECIOS_RESUMIDO.MARCA COLLATE BINARY;
    UPDATE TV_PLANILLA_PRECIOS_RESUMIDO SET DESTINO = F.DESTINO FROM TV_PLANILLA_PRECIOS_FILAS F
    WHERE TV_PLANILLA_PRECIOS_RESUMIDO.ID IN (SELECT ID FROM TV_PLANILLA_PRECIOS_PENDIENTE)
        AND F.ID = TV_PLANILLA_PRECIOS_RESUMIDO.ID AND F.IDLISTA = TV_PLANILLA_PRECIOS_RESUMIDO.IDLISTA
        AND F.DESTINO IS NOT TV_PLANILLA_PRECIOS_RESUMIDO.DESTINO COLLATE BINARY;
    DELETE FROM TV_PLANILLA_PRECIOS_PENDIENTE;
END;
-- A category's or brand's name on the rows of its articles: for its key
-- before and after the write (the row's name, or NULL once it is gone).
CREATE TRIGGER TV_TA_Rubros_I AFTER INSERT ON TA_Rubros
BEGIN
    UPDATE TV_PLANILLA_PRECIOS_RESUMIDO SET RUBRO = NEW.Descripcion
    WHERE ID IN (SELECT ID FROM MA_ARTICULOS WHERE IdRubro = NEW.IdRubro);
END;
CREATE TRIGGER TV_TA_Rubros_U AFTER UPDATE OF IdRubro, Descripcion ON TA_Rubros
WHEN OLD.IdRubro IS NOT NEW.IdRubro COLLATE BINARY OR OLD.Descripcion IS NOT NEW.Descripcion COLLATE BINARY
BEGIN
    UPDATE TV_PLANILLA_PRECIOS_RESUMIDO SET RUBRO = (SELECT R.Descripcion FROM TA_Rubros R WHERE R.IdRubro = OLD.IdRubro)
    WHERE OLD.IdRubro IS NOT NEW.IdRubro AND ID IN (SELECT ID FROM MA_ARTICULOS WHERE IdRubro = OLD.IdRubro);
    UPDATE TV_PLANILLA_PRECIOS_RESUMIDO SET RUBRO = NEW.Descripcion
    WHERE ID IN (SELECT ID FROM MA_ARTICULOS WHERE IdRubro = NEW.IdRubro);
END;
CREATE TRIGGER TV_TA_Rubros_D AFTER DELETE ON TA_Rubros
BEGIN
    UPDATE TV_PLANILLA_PRECIOS_RESUMIDO SET RUBRO = NULL
    WHERE ID IN (SELECT ID FROM MA_ARTICULOS WHERE IdRubro = OLD.IdRubro);
END;
CREATE TRIGGER TV_TA_TipoArticulo_I AFTER INSERT ON TA_TipoArticulo
BEGIN
    UPDATE TV_PLANILLA_PRECIOS_RESUMIDO SET MARCA = NEW.Descripcion
    WHERE ID IN (SELECT ID FROM MA_ARTICULOS WHERE IdTipo = NEW.IdTipo);
END;
CREATE TRIGGER TV_TA_TipoArticulo_U AFTER UPDATE OF IdTipo, Descripcion ON TA_TipoArticulo
WHEN OLD.IdTipo IS NOT NEW.IdTipo COLLATE BINARY OR OLD.Descripcion IS NOT NEW.Descripcion COLLATE BINARY
BEGIN
    UPDATE TV_PLANILLA_PRECIOS_RESUMIDO SET MARCA = (SELECT T.Descripcion FROM TA_TipoArticulo T WHERE T.IdTipo = OLD.IdTipo)
    WHERE OLD.IdTipo IS NOT NEW.IdTipo AND ID IN (SELECT ID FROM MA_ARTICULOS WHERE IdTipo = OLD.IdTipo);
    UPDATE TV_PLANILLA_PRECIOS_RESUMIDO SET MARCA = NEW.Descripcion
    WHERE ID IN (SELECT ID FROM MA_ARTICULOS WHERE IdTipo = NEW.IdTipo);
END;
CREATE TRIGGER TV_TA_TipoArticulo_D AFTER DELETE ON TA_TipoArticulo
BEGIN
    UPDATE TV_PLANILLA_PRECIOS_RESUMIDO SET MARCA = NULL
    WHERE ID IN (SELECT ID FROM MA_ARTICULOS WHERE IdTipo = OLD.IdTipo);
END;

-- The engine's registry of tables kept for a view: a SELECT that reads the
-- view reads the table instead while the view's definition, followed by
-- those of the views it reads (each once, in the order first named, joined
-- by ";"), is this text, compared token by token. A view remade otherwise
-- is read as written. Before such a read, rows noted in PENDING_TABLE are
-- folded in by REFRESH.
CREATE TABLE ENGINE_VIEW_TABLES (
    VIEW_NAME varchar(128) COLLATE NOCASE NOT NULL PRIMARY KEY,
    TABLE_NAME varchar(128) NOT NULL,
    DEFINITION text NOT NULL,
    PENDING_TABLE varchar(128),
    REFRESH text
);
INSERT INTO ENGINE_VIEW_TABLES (VIEW_NAME, TABLE_NAME, PENDING_TABLE, REFRESH, DEFINITION) VALUES (
'VT_PLANILLA_PRECIOS_RESUMIDO', 'TV_PLANILLA_PRECIOS_RESUMIDO',
'TV_PLANILLA_PRECIOS_PENDIENTE', 'DELETE FROM V_TV_PLANILLA_PRECIOS_PENDIENTE',
'CREATE VIEW VT_PLANILLA_PRECIOS_RESUMIDO
AS
SELECT  ID,
        IDARTICULO,
        DESCRIPCION,
        IDUNIDAD,
        RUBRO,
        MARCA,
        PRECIO1,
        PRECIO2,
        PRECIO3,
        PRECIO4,
        PRECIO5,
        PRECIO6,
        PRECIO7,
        PRECIO8,
        IDLISTA,
        DESTINO
FROM    VT_PLANILLA_PRECIOS
WHERE   TIPOLISTA = ''V'' AND SUSPENDIDO = 0
;
CREATE VIEW VT_PLANILLA_PRECIOS
AS
SELECT  A.ID,
        A.IdArticulo AS IDARTICULO,
        A.Descripcion AS DESCRIPCION,
        A.IdUnidad AS IDUNIDAD,
        U.Descripcion AS UNIDAD,
        A.IdRubro AS IDRUBRO,
        R.Descripcion AS RUBRO,
        A.IdTipo AS IDTIPO,
        T.Descripcion AS MARCA,
        P.IDLISTA,
        C.Nombre AS NOMBRELISTA,
        P.TIPOLISTA,
        P.IDMONEDA,
        P.COSTO,
        P.PRECIO1,
        P.PRECIO2,
        P.PRECIO3,
        P.PRECIO4,
        P.PRECIO5,
        P.PRECIO6,
        P.PRECIO7,
        P.PRECIO8,
        A.TalleDefault AS DESTINO,
        A.Suspendido AS SUSPENDIDO
FROM    V_MA_PRECIOS P
        INNER JOIN V_MA_ARTICULOS A ON A.IdArticulo = P.IDARTICULO
        LEFT OUTER JOIN V_MA_PRECIOSCAB C ON C.IdLista = P.IDLISTA AND C.TIPOLISTA = P.TIPOLISTA
        LEFT OUTER JOIN V_TA_RUBROS R ON R.IdRubro = A.IdRubro
        LEFT OUTER JOIN V_TA_TipoArticulo T ON T.IdTipo = A.IdTipo
        LEFT OUTER JOIN V_TA_UNIDAD U ON U.IdUnidad = A.IdUnidad
;
CREATE VIEW V_MA_PRECIOS AS SELECT * FROM MA_PRECIOS
;
CREATE VIEW V_MA_ARTICULOS AS SELECT * FROM MA_ARTICULOS
;
CREATE VIEW V_MA_PRECIOSCAB AS SELECT * FROM MA_PRECIOSCAB
;
CREATE VIEW V_TA_RUBROS AS SELECT * FROM TA_Rubros
;
CREATE VIEW V_TA_TipoArticulo AS SELECT * FROM TA_TipoArticulo
;
CREATE VIEW V_TA_UNIDAD AS SELECT * FROM TA_UNIDAD');

-- unit equivalences
CREATE TABLE S_TA_EQUIV (
    IDARTICULO char(25) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_IDARTICULO CHECK (length(IDARTICULO) <= 25),
    IDUNIDAD char(4) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_IDUNIDAD CHECK (length(IDUNIDAD) <= 4),
    IDUNIDAD_EQUIV char(4) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_IDUNIDAD_EQUIV CHECK (length(IDUNIDAD_EQUIV) <= 4),
    COEFICIENTE numeric(18,4),
    PARATODOS bit,
    CONSTRAINT PK_S_TA_EQUIV PRIMARY KEY (IDARTICULO, IDUNIDAD, IDUNIDAD_EQUIV)
);
CREATE INDEX IX_S_TA_EQUIV_IDUNIDAD ON S_TA_EQUIV (IDUNIDAD);
CREATE INDEX IX_S_TA_EQUIV_IDUNIDAD_EQUIV ON S_TA_EQUIV (IDUNIDAD_EQUIV);
-- the few rows meant for every article, read on each new article's save
CREATE INDEX IX_S_TA_EQUIV_PARATODOS ON S_TA_EQUIV (IDUNIDAD, IDUNIDAD_EQUIV) WHERE PARATODOS = 1;

-- stock of each article per warehouse
CREATE TABLE MV_STOCK (
    IdArticulo char(25) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_IdArticulo CHECK (length(IdArticulo) <= 25),
    IdDeposito char(4) COLLATE SQLSRV NOT NULL
        CONSTRAINT CK_LEN_IdDeposito CHECK (length(IdDeposito) <= 4),
    Stock money,
    PuntoPedido money,
    CONSTRAINT PK_MV_STOCK PRIMARY KEY (IdArticulo, IdDeposito)
);
