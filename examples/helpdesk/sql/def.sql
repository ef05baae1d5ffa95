-- Definitions data store (DSType 64): values tables of the choice fields and the macro table.
-- nChoiceID is the order in which the choices are offered (ORDER BY "Choice Order").
CREATE TABLE tblStatus (
  nID INTEGER PRIMARY KEY,
  tName TEXT NOT NULL,
  nChoiceID INTEGER
);
INSERT INTO tblStatus VALUES (1, 'Open', 1), (2, 'Waiting', 2), (3, 'Closed', 3);

CREATE TABLE tblPriority (
  nID INTEGER PRIMARY KEY,
  tName TEXT NOT NULL,
  nChoiceID INTEGER
);
INSERT INTO tblPriority VALUES (1, 'Urgent', 1), (2, 'High', 2), (3, 'Normal', 3), (4, 'Low', 4);

-- Macros a condition may use as its value; each runs a function of the macro scripts.
CREATE TABLE tblMacros (
  nID INTEGER PRIMARY KEY,
  tName TEXT NOT NULL,
  tFunctionName TEXT NOT NULL,
  nType INTEGER
);
INSERT INTO tblMacros VALUES
  (1, '<Today>', 'GetMacroToday', 1),
  (2, '<User>', 'GetMacroUser', 2),
  (3, '<User ID>', 'GetMacroUserID', 2),
  (4, '<This Month>', 'GetMacroThisMonth', 1);
