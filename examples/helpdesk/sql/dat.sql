-- Project data store (DSType 32): the service-desk records and their revision history.
CREATE TABLE tblDts (
  nID INTEGER PRIMARY KEY,
  tTitle TEXT NOT NULL,
  nUserID INTEGER,          -- owner (tblUser.nID in the users store)
  nOriginatorID INTEGER,    -- who reported it
  nStatus INTEGER,          -- tblStatus.nID in the definitions store
  nPriority INTEGER,        -- tblPriority.nID in the definitions store
  dCreated TEXT,            -- yyyy-mm-dd
  dDue TEXT                 -- yyyy-mm-dd
);
INSERT INTO tblDts VALUES
  (1, 'Printer on floor 2 jams',        10, 12, 1, 2, '2026-11-02', '2026-11-09'),
  (2, 'Mail quota exceeded',            11, 13, 2, 3, '2026-11-15', '2026-11-16'),
  (3, 'VPN drops every hour',           10, 11, 1, 1, '2026-12-01', '2099-01-31'),
  (4, 'New laptop for Dana',            12, 13, 3, 3, '2026-12-03', '2026-11-20'),
  (5, 'Password reset loop',            NULL, 12, 1, 1, '2026-12-10', '2099-12-11'),
  (6, 'Projector cable missing',        13, 10, 2, 4, '2026-12-11', '2099-12-18'),
  (7, 'Shared drive permissions',       11, 10, 1, 2, '2026-12-12', '2099-12-13');

CREATE TABLE tblRevision (
  nID INTEGER PRIMARY KEY,
  nDtsID INTEGER NOT NULL,
  nModifiedDtsFieldID INTEGER,
  tPreviousValue TEXT,
  tName TEXT,               -- account name of the updater
  dModified TEXT
);
INSERT INTO tblRevision VALUES
  (1, 1, 11, 'Cy Brandt', 'alee', '2026-11-03'),
  (2, 3, 4, 'Closed', 'bmoss', '2026-12-02');
