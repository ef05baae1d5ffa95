-- The helpdesk example for PostgreSQL: each data store is a schema of one database
-- (DatabaseName of the store). Identifiers are quoted: the library writes them so.
-- Generated from ../sql/*.sql; dates stay text as there, so both runs print the same rows.
CREATE SCHEMA "Dat";
CREATE SCHEMA "Users";
CREATE SCHEMA "Def";

-- Project data store (DSType 32): the service-desk records and their revision history.
CREATE TABLE "Dat"."tblDts" (
  "nID" INTEGER PRIMARY KEY,
  "tTitle" TEXT NOT NULL,
  "nUserID" INTEGER,          -- owner (tblUser.nID in the users store)
  "nOriginatorID" INTEGER,    -- who reported it
  "nStatus" INTEGER,          -- tblStatus.nID in the definitions store
  "nPriority" INTEGER,        -- tblPriority.nID in the definitions store
  "dCreated" TEXT,            -- yyyy-mm-dd
  "dDue" TEXT                 -- yyyy-mm-dd
);
INSERT INTO "Dat"."tblDts" VALUES
  (1, 'Printer on floor 2 jams',        10, 12, 1, 2, '2026-11-02', '2026-11-09'),
  (2, 'Mail quota exceeded',            11, 13, 2, 3, '2026-11-15', '2026-11-16'),
  (3, 'VPN drops every hour',           10, 11, 1, 1, '2026-12-01', '2099-01-31'),
  (4, 'New laptop for Dana',            12, 13, 3, 3, '2026-12-03', '2026-11-20'),
  (5, 'Password reset loop',            NULL, 12, 1, 1, '2026-12-10', '2099-12-11'),
  (6, 'Projector cable missing',        13, 10, 2, 4, '2026-12-11', '2099-12-18'),
  (7, 'Shared drive permissions',       11, 10, 1, 2, '2026-12-12', '2099-12-13');

CREATE TABLE "Dat"."tblRevision" (
  "nID" INTEGER PRIMARY KEY,
  "nDtsID" INTEGER NOT NULL,
  "nModifiedDtsFieldID" INTEGER,
  "tPreviousValue" TEXT,
  "tName" TEXT,               -- account name of the updater
  "dModified" TEXT
);
INSERT INTO "Dat"."tblRevision" VALUES
  (1, 1, 11, 'Cy Brandt', 'alee', '2026-11-03'),
  (2, 3, 4, 'Closed', 'bmoss', '2026-12-02');

-- Users data store (DSType 16): people and their departments.
CREATE TABLE "Users"."tblDept" (
  "nID" INTEGER PRIMARY KEY,
  "tName" TEXT NOT NULL
);
INSERT INTO "Users"."tblDept" VALUES (20, 'IT'), (21, 'Facilities'), (22, 'Sales');

CREATE TABLE "Users"."tblUser" (
  "nID" INTEGER PRIMARY KEY,
  "tName" TEXT NOT NULL,       -- full name
  "tUserName" TEXT NOT NULL,   -- logon name
  "nDeptID" INTEGER,
  "fDeleted" INTEGER NOT NULL DEFAULT 0
);
INSERT INTO "Users"."tblUser" VALUES
  (10, 'Ann Lee', 'alee', 20, 0),
  (11, 'Ben Moss', 'bmoss', 20, 0),
  (12, 'Cy Brandt', 'cbrandt', 21, 0),
  (13, 'Dana O''Neil', 'doneil', 22, 0);

-- Definitions data store (DSType 64): values tables of the choice fields and the macro table.
-- nChoiceID is the order in which the choices are offered (ORDER BY "Choice Order").
CREATE TABLE "Def"."tblStatus" (
  "nID" INTEGER PRIMARY KEY,
  "tName" TEXT NOT NULL,
  "nChoiceID" INTEGER
);
INSERT INTO "Def"."tblStatus" VALUES (1, 'Open', 1), (2, 'Waiting', 2), (3, 'Closed', 3);

CREATE TABLE "Def"."tblPriority" (
  "nID" INTEGER PRIMARY KEY,
  "tName" TEXT NOT NULL,
  "nChoiceID" INTEGER
);
INSERT INTO "Def"."tblPriority" VALUES (1, 'Urgent', 1), (2, 'High', 2), (3, 'Normal', 3), (4, 'Low', 4);

-- Macros a condition may use as its value; each runs a function of the macro scripts.
CREATE TABLE "Def"."tblMacros" (
  "nID" INTEGER PRIMARY KEY,
  "tName" TEXT NOT NULL,
  "tFunctionName" TEXT NOT NULL,
  "nType" INTEGER
);
INSERT INTO "Def"."tblMacros" VALUES
  (1, '<Today>', 'GetMacroToday', 1),
  (2, '<User>', 'GetMacroUser', 2),
  (3, '<User ID>', 'GetMacroUserID', 2),
  (4, '<This Month>', 'GetMacroThisMonth', 1);
