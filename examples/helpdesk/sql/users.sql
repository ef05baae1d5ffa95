-- Users data store (DSType 16): people and their departments.
CREATE TABLE tblDept (
  nID INTEGER PRIMARY KEY,
  tName TEXT NOT NULL
);
INSERT INTO tblDept VALUES (20, 'IT'), (21, 'Facilities'), (22, 'Sales');

CREATE TABLE tblUser (
  nID INTEGER PRIMARY KEY,
  tName TEXT NOT NULL,       -- full name
  tUserName TEXT NOT NULL,   -- logon name
  nDeptID INTEGER,
  fDeleted INTEGER NOT NULL DEFAULT 0
);
INSERT INTO tblUser VALUES
  (10, 'Ann Lee', 'alee', 20, 0),
  (11, 'Ben Moss', 'bmoss', 20, 0),
  (12, 'Cy Brandt', 'cbrandt', 21, 0),
  (13, 'Dana O''Neil', 'doneil', 22, 0);
