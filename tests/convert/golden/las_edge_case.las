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
     500.000       10.000        1.500       -0.000      100.000      -50.062  1234567.875        0.000      500.000
     500.375       25.000        1.875        0.001       98.500      -51.562  1234567.875        0.281      500.375
     500.750       40.000      -999.25        0.002       97.000      -53.062  1234567.875        0.562      500.750
     501.125       55.000        2.625 -6172839.500      -999.25      -54.562  1234567.875        0.844      501.125
     501.500       70.000        3.000        0.003      -999.25      -56.062  1234567.875        1.125      501.500
     501.875       85.000        3.375        0.004       92.500      -57.562  1234567.875      -999.25      501.875
