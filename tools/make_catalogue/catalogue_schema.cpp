// CREATE statements of the current catalogue generation: the lookup tables, projectors, lenses,
// projector-lens relations with their per-end losses, accessories and frames, materials, 3D models and
// textures.
#include "catalogue_schema.h"

namespace catalogue_maker {

// Supplies the whole table layout of a catalogue as one SQL script, held in a string literal that
// lives as long as the program and is not to be freed. The script has many statements, so it needs
// a runner that goes on past the first one. It has no IF NOT EXISTS, so it is meant for an empty
// database: a second run would stop at Brands. It sets no user_version either; that number is a
// separate constant in the header. Tables named in REFERENCES clauses are created before the
// tables that refer to them.
const char* CurrentCatalogueSchemaSql() {
  return R"sql(
CREATE TABLE Brands (IdBrand INTEGER PRIMARY KEY, Label TEXT NOT NULL);
CREATE TABLE ChassisColor (IdChassisColor INTEGER PRIMARY KEY AUTOINCREMENT, Label TEXT NOT NULL UNIQUE);
CREATE TABLE LensMounting (IdLensMounting INTEGER PRIMARY KEY AUTOINCREMENT, Label TEXT NOT NULL UNIQUE);
CREATE TABLE Series (IdSerie INTEGER PRIMARY KEY AUTOINCREMENT, IdBrand INTEGER NOT NULL REFERENCES Brands(IdBrand),
  Label TEXT NOT NULL, UNIQUE(IdBrand, Label));
CREATE TABLE ChipTechnology (IdChipTechnology INTEGER PRIMARY KEY, Label TEXT NOT NULL);
CREATE TABLE LampType (IdLampType INTEGER PRIMARY KEY, Label TEXT NOT NULL);
CREATE TABLE LensType (IdLensType INTEGER PRIMARY KEY, Label TEXT NOT NULL);
CREATE TABLE AccessoryType (IdAccessoryType INTEGER PRIMARY KEY, Label TEXT NOT NULL);
CREATE TABLE FrameType (IdFrameType INTEGER PRIMARY KEY AUTOINCREMENT, Label TEXT NOT NULL UNIQUE);
CREATE TABLE Texture (IdTexture INTEGER PRIMARY KEY, FileName TEXT, MimeType TEXT, FileData BLOB);
CREATE TABLE PbrMaterial (IdPbrMaterial INTEGER PRIMARY KEY, Label TEXT, AlbedoTextureId INTEGER, AlbedoColor TEXT,
  NormalTextureId INTEGER, RoughnessTextureId INTEGER, RoughnessValue REAL, MetalnessTextureId INTEGER,
  MetalnessValue REAL, OcclusionTextureId INTEGER, EmissiveTextureId INTEGER, EmissiveColor TEXT,
  EmissiveIntensity REAL);
CREATE TABLE Model3D (Model3DName TEXT PRIMARY KEY, FileFormat TEXT NOT NULL, ModelFile BLOB);
CREATE TABLE Model3DMaterial (Model3DName TEXT NOT NULL, SlotIndex INTEGER NOT NULL, SlotName TEXT,
  IdPbrMaterial INTEGER, IdPbrMaterialOn INTEGER, PRIMARY KEY (Model3DName, SlotIndex));
CREATE INDEX idx_Model3DMaterial_IdPbrMaterial ON Model3DMaterial (IdPbrMaterial);
CREATE TABLE Projectors (IdProjector INTEGER PRIMARY KEY, IdBrand INTEGER REFERENCES Brands(IdBrand), Label TEXT,
  Ref TEXT, MatrixH INTEGER, MatrixV INTEGER, Width REAL, Height REAL, Depth REAL, Model3DName TEXT,
  StackMaxWNF INTEGER, IdChipTechnology TEXT, ChipSizeD REAL, IdLampType TEXT, LumensNormalISO REAL,
  LumensNormalANSI REAL, LumensEcoISO REAL, LumensEcoANSI REAL, ImageRatioH REAL, ImageRatioV REAL, Weight REAL,
  PowerNormal220 REAL, PowerEco220 REAL, HasQuadPixelDrive INTEGER, IdPbrMaterial INTEGER, RefreshRate REAL,
  ContrastRatio INTEGER, VInclination REAL, HInclination REAL, PowerStrike220 REAL, ChipSizeL REAL,
  StackHeightWNF REAL, IdChassisColor INTEGER REFERENCES ChassisColor(IdChassisColor),
  IdLensMounting INTEGER REFERENCES LensMounting(IdLensMounting), IdSerie INTEGER REFERENCES Series(IdSerie));
CREATE TABLE Lenses (IdLens INTEGER PRIMARY KEY, Ref TEXT, Label TEXT, Model3DName TEXT, IdBrand INTEGER,
  Weight REAL, IdPbrMaterial INTEGER, IdLensType INTEGER, MinFValue REAL, MaxFValue REAL);
CREATE TABLE Relations (IdProjector INTEGER NOT NULL, IdLens INTEGER NOT NULL, CommercialRatioMin REAL,
  CommercialRatioMax REAL, FormulaRatioLWSW TEXT, FormulaRatioLTSW TEXT, FormulaRatioLWL TEXT, FormulaRatioLTL TEXT,
  ImageCirclePolygon TEXT, IsDefault INTEGER, CenterLensX REAL, CenterLensY REAL,
  PriorityLensesRange INTEGER NOT NULL DEFAULT 0, LuminosityLossW REAL, LuminosityLossT REAL,
  PRIMARY KEY (IdProjector, IdLens));
CREATE TABLE Accessories (IdAccessory INTEGER PRIMARY KEY, Label TEXT, Ref TEXT, IdAccessoryType INTEGER,
  IdBrand INTEGER, Model3DName TEXT, IdPbrMaterial INTEGER, Weight REAL);
CREATE TABLE RelationAccessories (IdProjector INTEGER NOT NULL, IdLens INTEGER NOT NULL, IdAccessory INTEGER NOT NULL,
  PRIMARY KEY (IdProjector, IdLens, IdAccessory));
CREATE TABLE ProjectorAccessories (IdProjector INTEGER NOT NULL, IdAccessory INTEGER NOT NULL,
  PRIMARY KEY (IdProjector, IdAccessory));
CREATE TABLE AccessoryFrame (IdAccessory INTEGER PRIMARY KEY REFERENCES Accessories(IdAccessory) ON DELETE CASCADE,
  IdFrameType INTEGER NOT NULL DEFAULT 1 REFERENCES FrameType(IdFrameType), StackMaxTableMount INTEGER,
  StackMaxCeilingMount INTEGER, StackHeight REAL);
CREATE TABLE RelationAccessoryConflict (IdProjector INTEGER NOT NULL, IdLens INTEGER NOT NULL,
  IdAccessory INTEGER NOT NULL REFERENCES Accessories(IdAccessory) ON DELETE CASCADE, ConflictType INTEGER NOT NULL,
  PRIMARY KEY (IdProjector, IdLens, IdAccessory),
  FOREIGN KEY (IdProjector, IdLens) REFERENCES Relations(IdProjector, IdLens) ON DELETE CASCADE);
CREATE INDEX idx_RelationAccessoryConflict_IdAccessory ON RelationAccessoryConflict (IdAccessory);
CREATE TABLE SchemaMetadata (TableName TEXT NOT NULL, ColumnName TEXT NOT NULL, Description TEXT,
  PRIMARY KEY (TableName, ColumnName));
)sql";
}

}  // namespace catalogue_maker
