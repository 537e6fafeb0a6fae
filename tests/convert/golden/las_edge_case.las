~Version Information
 VERS.              2.0 : CWLS LOG ASCII STANDARD - VERSION 2.0
 WRAP.               NO : ONE LINE PER DEPTH STEP
~Well Information
 STRT.M         500.000 : START DEPTH
 STOP.M         501.875 : STOP DEPTH
 STEP.M           0.375 : STEP
 NULL.          -999.25 : NULL VALUE
 COMP.     ce shi RUN 3 : COMPANY
 WELL.     EDGE WELL: 7 : WELL
 FLD.                   : FIELD
 LOC.                   : LOCATION
 PROV.                  : PROVINCE
 SRVC.                  : SERVICE COMPANY
 DATE.       2024-05-01 : CONVERSION DATE
 UWI.                   : UNIQUE WELL ID
~Curve Information
 DEPT.M      : DEPTH
 GR.         : GR
 DEPT_3.     : shen du \xC9\xEE\xB6\xC8
 C02.        : curve 2
 GR_2.       : GR
 SP.         : SP
 AB.         : A,"B
 gr_3.       : gr
 DEPT_2.     : DEPT
~Other Information
EDGE WELL: 7
\xB2\xE2\xCA\xD4 RUN 3
~ASCII
     500.000           10          1.5           -0          100     -50.0625    1234567.9            0          500
     500.375           25        1.875      0.00075         98.5     -51.5625    1234567.9      0.28125      500.375
     500.750           40      -999.25       0.0015           97     -53.0625    1234567.9       0.5625       500.75
     501.125           55        2.625   -6172839.5      -999.25     -54.5625    1234567.9      0.84375      501.125
     501.500           70            3        0.003           94     -56.0625    1234567.9        1.125        501.5
     501.875           85        3.375 0.0037500001         92.5     -57.5625    1234567.9      -999.25      501.875
