# Results recorded before the range fallbacks of the complex functions, the
# complex quotient, the QR norm and the SVD checks were written: ordinary
# arguments must keep them bit for bit (every NaN printed alike).  The
# records of the inverse functions where their written formulas cancel hold
# the sound results instead, each closer to the true value than the
# formula's.  Sourced by numeric_edges.test.

set ordinaryFunctions {
    {numarray exp 0.5+0.25i} 1.5974665191199127+0.4079001700783598i
    {numarray exp -1.5+2.0i} -0.09285491028402633+0.2028916804701695i
    {numarray exp 3.0-0.75i} 14.69636379205055-13.691080482724535i
    {numarray exp -0.1-0.2i} 0.8868009117972078-0.17976344431953514i
    {numarray exp 2.0+0.0i} 7.38905609893065+0.0i
    {numarray exp 0.0+1.0i} 0.5403023058681398+0.8414709848078965i
    {numarray exp 0.001+5.0i} 0.28394598952707106-0.9598836785597996i
    {numarray exp 12.0-7.0i} 122701.20415596139-106927.71683955734i
    {numarray exp -20.0+0.5i} 1.8088324764292517e-9+9.881696855836097e-10i
    {numarray exp 0.7+30.0i} 0.31062427484236893-1.9896513580834527i
    {numarray exp 100.0+1e-05i} 2.68811714168173e+43+2.6881171417713336e+38i
    {numarray exp -300.0-2.0i} -2.1424072364680544e-131-4.681245215022646e-131i
    {numarray exp 1e-300+1.0i} 0.5403023058681398+0.8414709848078965i
    {numarray exp -0.0-0.0i} 1.0-0.0i
    {numarray exp 1.0-0.0i} 2.718281828459045-0.0i
    {numarray exp 709.0+0.5i} 7.212331074770368e+307+3.9401144237247934e+307i
    {numarray exp 0.5+709.0i} 0.8908915442784356-1.387297403151981i
    {numarray exp -709.0-3.0i} -1.2046038131250464e-308-1.717121093350687e-309i
    {numarray exp 354.0+0.1i} 5.471060187929567e+153+5.4893702991567655e+152i
    {numarray exp 0.3+354.0i} -0.7293660659751918+1.135845034410232i
    {numarray exp -354.0+2.0i} -7.56832901683682e-155+1.6537100600067312e-154i
    {numarray exp 0.3-354.0i} -0.7293660659751918-1.135845034410232i
    {numarray exp 1e100-2e100i} Inf+Infi
    {numarray exp -1e150-1e150i} -0.0-0.0i
    {numarray exp 1e153-1e140i} -Inf+Infi
    {numarray exp 2.0-1.0i} 3.992324048441272-6.217676312367968i
    {numarray exp 0.5+0.0i} 1.6487212707001282+0.0i
    {numarray exp 1e10-1e10i} Inf+Infi
    {numarray exp -1e5+0.0i} 0.0+0.0i
    {numarray exp 1e5+1e-3i} Inf+Infi
    {numarray log 0.5+0.25i} -0.5815754049028404+0.4636476090008061i
    {numarray log -1.5+2.0i} 0.9162907318741551+2.214297435588181i
    {numarray log 3.0-0.75i} 1.128924599576327-0.24497866312686414i
    {numarray log -0.1-0.2i} -1.4978661367769954-2.0344439357957027i
    {numarray log 2.0+0.0i} 0.6931471805599453+0.0i
    {numarray log 0.0+1.0i} 0.0+1.5707963267948966i
    {numarray log 0.001+5.0i} 1.6094379324341002+1.5705963267975633i
    {numarray log 12.0-7.0i} 2.631345094452443-0.5280744484263596i
    {numarray log -20.0+0.5i} 2.996044675938412+3.1165978599708732i
    {numarray log 0.7+30.0i} 3.4014695298063256+1.54746722664671i
    {numarray log 100.0+1e-05i} 4.605170185988096+9.999999999999968e-8i
    {numarray log -300.0-2.0i} 5.70380469638461-3.134926085685925i
    {numarray log 1e-300+1.0i} 0.0+1.5707963267948966i
    {numarray log -0.0-0.0i} -Inf-3.141592653589793i
    {numarray log 1.0-0.0i} 0.0-0.0i
    {numarray log 709.0+0.5i} 6.563855775198715+0.0007052185008619769i
    {numarray log 0.5+709.0i} 6.563855775198715+1.5700911082940345i
    {numarray log -709.0-3.0i} 6.56386447845137-3.1373613671353593i
    {numarray log 354.0+0.1i} 5.869296953032908+0.0002824858681922537i
    {numarray log 0.3+354.0i} 5.86929727222586+1.569948869370655i
    {numarray log -354.0+2.0i} 5.869312872533064+3.135942996186209i
    {numarray log 0.3-354.0i} 5.86929727222586-1.569948869370655i
    {numarray log 1e100-2e100i} 231.06322825562162-1.1071487177940904i
    {numarray log -1e150-1e150i} 345.73433753938684-2.356194490192345i
    {numarray log 1e153-1e140i} 352.295519228089-1e-13i
    {numarray log 2.0-1.0i} 0.8047189562170503-0.4636476090008061i
    {numarray log 0.5+0.0i} -0.6931471805599453+0.0i
    {numarray log 1e10-1e10i} 23.37242452022043-0.7853981633974483i
    {numarray log -1e5+0.0i} 11.512925464970229+3.141592653589793i
    {numarray log 1e5+1e-3i} 11.512925464970229+1e-8i
    {numarray sin 0.5+0.25i} 0.494485780933195+0.22168816414957482i
    {numarray sin -1.5+2.0i} -3.752771340479298+0.2565539560904818i
    {numarray sin 3.0-0.75i} 0.1827057155685717+0.8140873944454715i
    {numarray sin -0.1-0.2i} -0.10183674942129743-0.20033016114881574i
    {numarray sin 2.0+0.0i} 0.9092974268256817-0.0i
    {numarray sin 0.0+1.0i} 0.0+1.1752011936438014i
    {numarray sin 0.001+5.0i} 0.07420993615646371+74.20317347618655i
    {numarray sin 12.0-7.0i} -294.21207154257917-462.69873126098224i
    {numarray sin -20.0+0.5i} -1.0294607695323224+0.2126496466671678i
    {numarray sin 0.7+30.0i} 3442207969817.031+4086733296646.6294i
    {numarray sin 100.0+1e-05i} -0.5063656411350771+8.62318872302056e-6i
    {numarray sin -300.0-2.0i} 3.7612771130118015+0.08014135360912794i
    {numarray sin 1e-300+1.0i} 1.5430806348152437e-300+1.1752011936438014i
    {numarray sin -0.0-0.0i} -0.0-0.0i
    {numarray sin 1.0-0.0i} 0.8414709848078965-0.0i
    {numarray sin 709.0+0.5i} -0.9488277982810622+0.28157543041246075i
    {numarray sin 0.5+709.0i} 1.9700572118623967e+307+3.606165537385184e+307i
    {numarray sin -709.0-3.0i} 8.471317493601193-5.4131891321317775i
    {numarray sin 354.0+0.1i} 0.8456654780788971-0.054122866772035046i
    {numarray sin 0.3+354.0i} 8.124633513176305e+152+2.6264731415828073e+153i
    {numarray sin -354.0+2.0i} -3.1657172366572195-1.9596930380169537i
    {numarray sin 0.3-354.0i} 8.124633513176305e+152-2.6264731415828073e+153i
    {numarray sin 1e100-2e100i} -Inf-Infi
    {numarray sin -1e150-1e150i} -Inf+Infi
    {numarray sin 1e153-1e140i} -Inf+Infi
    {numarray sin 2.0-1.0i} 1.4031192506220405+0.4890562590412937i
    {numarray sin 0.5+0.0i} 0.479425538604203+0.0i
    {numarray sin 1e10-1e10i} -Inf-Infi
    {numarray sin -1e5+0.0i} -0.03574879797201651-0.0i
    {numarray sin 1e5+1e-3i} 0.03574881584641698-0.0009993609739983554i
    {numarray cos 0.5+0.25i} 0.9051501505596068-0.12110879604381165i
    {numarray cos -1.5+2.0i} 0.26612719531354573+3.6177750739401375i
    {numarray cos 3.0-0.75i} -1.2817267373040948+0.11604534383854799i
    {numarray cos -0.1-0.2i} 1.0149706707026225-0.02010006102769189i
    {numarray cos 2.0+0.0i} -0.4161468365471424-0.0i
    {numarray cos 0.0+1.0i} 1.5430806348152437-0.0i
    {numarray cos 0.001+5.0i} 74.20991141981668-0.07420319821058761i
    {numarray cos 12.0-7.0i} 462.69950075618874-294.21158225141204i
    {numarray cos -20.0+0.5i} 0.46016392883573604+0.4757314843269789i
    {numarray cos 0.7+30.0i} 4086733296646.6294-3442207969817.031i
    {numarray cos 100.0+1e-05i} 0.8623188723307998+5.063656411181983e-6i
    {numarray cos -300.0-2.0i} -0.08313180583778022+3.625974873251322i
    {numarray cos 1e-300+1.0i} 1.5430806348152437-1.1752011936438015e-300i
    {numarray cos -0.0-0.0i} 1.0-0.0i
    {numarray cos 1.0-0.0i} 0.5403023058681398+0.0i
    {numarray cos 709.0+0.5i} 0.6093161138659748+0.4384696048709185i
    {numarray cos 0.5+709.0i} 3.606165537385184e+307-1.9700572118623967e+307i
    {numarray cos -709.0-3.0i} 5.440091725682055+8.429424741997426i
    {numarray cos 354.0+0.1i} -0.5430315616933588-0.08428578232367823i
    {numarray cos 0.3+354.0i} 2.6264731415828073e+153-8.124633513176305e+152i
    {numarray cos -354.0+2.0i} -2.0328184364422763+3.0518387268589615i
    {numarray cos 0.3-354.0i} 2.6264731415828073e+153+8.124633513176305e+152i
    {numarray cos 1e100-2e100i} Inf-Infi
    {numarray cos -1e150-1e150i} -Inf-Infi
    {numarray cos 1e153-1e140i} -Inf-Infi
    {numarray cos 2.0-1.0i} -0.64214812471552+1.0686074213827783i
    {numarray cos 0.5+0.0i} 0.8775825618903728-0.0i
    {numarray cos 1e10-1e10i} Inf-Infi
    {numarray cos -1e5+0.0i} -0.9993608074382124+0.0i
    {numarray cos 1e5+1e-3i} -0.9993613071186577-3.5748803930149804e-5i
    {numarray tan 0.5+0.25i} 0.504500702698564+0.3124206925025888i
    {numarray tan -1.5+2.0i} -0.0053620609220030565+1.036920282100185i
    {numarray tan 3.0-0.75i} -0.08434981388349302-0.6427858400872474i
    {numarray tan -0.1-0.2i} -0.09638813085645423-0.19928415105961048i
    {numarray tan 2.0+0.0i} -2.185039863261519+0.0i
    {numarray tan 0.0+1.0i} 0.0+0.7615941559557649i
    {numarray tan 0.001+5.0i} 1.8158310992131606e-7+0.999909204444162i
    {numarray tan 12.0-7.0i} -1.5060277684102358e-6-0.9999992945650615i
    {numarray tan -20.0+0.5i} -0.8504473852804562+1.3413355652849754i
    {numarray tan 0.7+30.0i} 1.725820233348066e-26+1.0i
    {numarray tan 100.0+1e-05i} -0.5872139150779594+1.34482018206273e-5i
    {numarray tan -300.0-2.0i} -0.0016793529494571991-1.037276218628607i
    {numarray tan 1e-300+1.0i} 4.199743416140261e-301+0.7615941559557649i
    {numarray tan -0.0-0.0i} -0.0-0.0i
    {numarray tan 1.0-0.0i} 1.557407724654902-0.0i
    {numarray tan 709.0+0.5i} -0.8068434314217255+1.0427292771718697i
    {numarray tan -709.0-3.0i} 0.004517384053220887-1.0020544424470426i
    {numarray tan 354.0+0.1i} -1.505563815194521+0.3333516936095628i
    {numarray tan 0.3+354.0i} 3.735169817719138e-308+1.0i
    {numarray tan -354.0+2.0i} 0.033813690036586894+1.014791547433504i
    {numarray tan 0.3-354.0i} 3.735169817719138e-308-1.0i
    {numarray tan 2.0-1.0i} -0.2434582011857253-1.16673625724092i
    {numarray tan 0.5+0.0i} 0.5463024898437905+0.0i
    {numarray tan -1e5+0.0i} 0.03577166295289877+0.0i
    {numarray tan 1e5+1e-3i} -0.0357716271354859+0.0010012792768294306i
    {numarray sinh 0.5+0.25i} 0.504895714387995+0.2789791283502615i
    {numarray sinh -1.5+2.0i} 0.8860929093625314+2.139040009980677i
    {numarray sinh 3.0-0.75i} 7.329967574155963-6.862508639136001i
    {numarray sinh -0.1-0.2i} -0.09817008390542765-0.19966350551389372i
    {numarray sinh 2.0+0.0i} 3.626860407847019+0.0i
    {numarray sinh 0.0+1.0i} 0.0+0.8414709848078965i
    {numarray sinh 0.001+5.0i} 0.00028366223274025953-0.9589247541253156i
    {numarray sinh 12.0-7.0i} 61350.60207566462-53463.858421797006i
    {numarray sinh -20.0+0.5i} -212886257.56388354+116300292.56067605i
    {numarray sinh 0.7+30.0i} 0.11701263586983879-1.240146671144563i
    {numarray sinh 100.0+1e-05i} 1.344058570840865e+43+1.3440585708856668e+38i
    {numarray sinh -300.0-2.0i} 4.04167299802659e+129-8.831216614955793e+129i
    {numarray sinh 1e-300+1.0i} 5.4030230586813975e-301+0.8414709848078965i
    {numarray sinh -0.0-0.0i} -0.0-0.0i
    {numarray sinh 1.0-0.0i} 1.1752011936438014-0.0i
    {numarray sinh 709.0+0.5i} 3.606165537385184e+307+1.9700572118623967e+307i
    {numarray sinh 0.5+709.0i} 0.28157543041246075-0.9488277982810622i
    {numarray sinh -709.0-3.0i} 4.068080860472268e+307-5.798908636069553e+306i
    {numarray sinh 354.0+0.1i} 2.7355300939647835e+153+2.7446851495783828e+152i
    {numarray sinh 0.3+354.0i} -0.16454074099794158+0.8796050030470935i
    {numarray sinh -354.0+2.0i} 1.1440979189919904e+153+2.4998995604720472e+153i
    {numarray sinh 0.3-354.0i} -0.16454074099794158-0.8796050030470935i
    {numarray sinh 1e100-2e100i} Inf+Infi
    {numarray sinh -1e150-1e150i} Inf-Infi
    {numarray sinh 1e153-1e140i} -Inf+Infi
    {numarray sinh 2.0-1.0i} 1.9596010414216063-3.165778513216168i
    {numarray sinh 0.5+0.0i} 0.5210953054937474+0.0i
    {numarray sinh 1e10-1e10i} Inf+Infi
    {numarray sinh 1e5+1e-3i} Inf+Infi
    {numarray cosh 0.5+0.25i} 1.0925708047319176+0.12892104172809826i
    {numarray cosh -1.5+2.0i} -0.9789478196465577-1.936148329510507i
    {numarray cosh 3.0-0.75i} 7.366396217894588-6.828571843588534i
    {numarray cosh -0.1-0.2i} 0.9849709957026355+0.0199000611943586i
    {numarray cosh 2.0+0.0i} 3.7621956910836314+0.0i
    {numarray cosh 0.0+1.0i} 0.5403023058681398+0.0i
    {numarray cosh 0.001+5.0i} 0.2836623272943308-0.0009589244344838589i
    {numarray cosh 12.0-7.0i} 61350.60208029676-53463.85841776033i
    {numarray cosh -20.0+0.5i} 212886257.56388354-116300292.56067605i
    {numarray cosh 0.7+30.0i} 0.19361163897253011-0.7495046869388894i
    {numarray cosh 100.0+1e-05i} 1.344058570840865e+43+1.3440585708856668e+38i
    {numarray cosh -300.0-2.0i} -4.04167299802659e+129+8.831216614955793e+129i
    {numarray cosh 1e-300+1.0i} 0.5403023058681398+8.414709848078965e-301i
    {numarray cosh -0.0-0.0i} 1.0+0.0i
    {numarray cosh 1.0-0.0i} 1.5430806348152437-0.0i
    {numarray cosh 709.0+0.5i} 3.606165537385184e+307+1.9700572118623967e+307i
    {numarray cosh 0.5+709.0i} 0.6093161138659748-0.4384696048709185i
    {numarray cosh -709.0-3.0i} -4.068080860472268e+307+5.798908636069553e+306i
    {numarray cosh 354.0+0.1i} 2.7355300939647835e+153+2.7446851495783828e+152i
    {numarray cosh 0.3+354.0i} -0.5648253249772502+0.2562400313631384i
    {numarray cosh -354.0+2.0i} -1.1440979189919904e+153-2.4998995604720472e+153i
    {numarray cosh 0.3-354.0i} -0.5648253249772502-0.2562400313631384i
    {numarray cosh 1e100-2e100i} Inf+Infi
    {numarray cosh -1e150-1e150i} -Inf+Infi
    {numarray cosh 1e153-1e140i} -Inf+Infi
    {numarray cosh 2.0-1.0i} 2.0327230070196656-3.0518977991518i
    {numarray cosh 0.5+0.0i} 1.1276259652063807+0.0i
    {numarray cosh 1e10-1e10i} Inf+Infi
    {numarray cosh 1e5+1e-3i} Inf+Infi
    {numarray tanh 0.5+0.25i} 0.4854872810241353+0.19805544995134955i
    {numarray tanh -1.5+2.0i} -1.0641443991765371-0.08039101531016817i
    {numarray tanh 3.0-0.75i} 0.9996371610597968-0.004943321841667709i
    {numarray tanh -0.1-0.2i} -0.10372115002750575-0.2006144842267546i
    {numarray tanh 2.0+0.0i} 0.9640275800758168+0.0i
    {numarray tanh 0.0+1.0i} 0.0+1.557407724654902i
    {numarray tanh 0.001+5.0i} 0.01242773554223579-3.3804729941140956i
    {numarray tanh 12.0-7.0i} 0.9999999999896759-7.479352096524136e-11i
    {numarray tanh -20.0+0.5i} -1.0+7.149733678026061e-18i
    {numarray tanh 0.7+30.0i} 1.588923291370955-0.25432983955397337i
    {numarray tanh 100.0+1e-05i} 1.0+5.535586106577911e-92i
    {numarray tanh -300.0-2.0i} -1.0+4.011653449738388e-261i
    {numarray tanh 1e-300+1.0i} 3.4255188208147596e-300+1.557407724654902i
    {numarray tanh -0.0-0.0i} -0.0-0.0i
    {numarray tanh 1.0-0.0i} 0.761594155955765-0.0i
    {numarray tanh 0.5+709.0i} 1.04272927717187-0.8068434314217258i
    {numarray tanh 354.0+0.1i} 1.0+1.3142186836040745e-308i
    {numarray tanh 0.3+354.0i} 0.8274964345222249-1.181900423354993i
    {numarray tanh -354.0+2.0i} -1.0-5.00632873303356e-308i
    {numarray tanh 0.3-354.0i} 0.8274964345222249+1.181900423354993i
    {numarray tanh 2.0-1.0i} 1.0147936161466335-0.03381282607989669i
    {numarray tanh 0.5+0.0i} 0.46211715726000974+0.0i
    {numarray asin 0.5+0.25i} 0.5016088532755006+0.2813960562452929i
    {numarray asin -1.5+2.0i} -0.6065115181997547+1.6224941488715938i
    {numarray asin 3.0-0.75i} 1.3126000435075036-1.7984283835761978i
    {numarray asin -0.1-0.2i} -0.09819751113349837-0.19963938538953307i
    {numarray asin 2.0+0.0i} 1.5707963267948966-1.3169578969248166i
    {numarray asin 0.0+1.0i} 0.0+0.881373587019543i
    {numarray asin 0.001+5.0i} 0.00019611613276893097+2.312438360130073i
    {numarray asin 12.0-7.0i} 1.041592174761253-3.3238559784976043i
    {numarray asin -20.0+0.5i} -1.545770263669296+3.6885674440658636i
    {numarray asin 0.7+30.0i} 0.023316162052096107+4.094893919810509i
    {numarray asin 100.0+1e-05i} 1.5707962267898963+5.298292365610489i
    {numarray asin -300.0-2.0i} -1.5641297218569747-6.3969490995255525i
    {numarray asin 1e-300+1.0i} 7.071067811865475e-301+0.881373587019543i
    {numarray asin -0.0-0.0i} 0.0-0.0i
    {numarray asin 1.0-0.0i} 1.5707963267948966-0.0i
    {numarray asin 709.0+0.5i} 1.570091107592577+7.257002458425732i
    {numarray asin 0.5+709.0i} 0.000705217799406318+7.257003453090846i
    {numarray asin -709.0-3.0i} -1.5665650361318626-7.257011161704357i
    {numarray asin 354.0+0.1i} 1.5705138397996037+6.562442138630612i
    {numarray asin 0.3+354.0i} 0.0008474540429842409+6.562446447732287i
    {numarray asin -354.0+2.0i} -1.5651466468507322+6.562458058321314i
    {numarray asin 0.3-354.0i} 0.0008474540429842409-6.562446447732287i
    {numarray asin 1e100-2e100i} 0.46364760900080604-231.75637543618157i
    {numarray asin -1e150-1e150i} -0.7853981633974483-346.4274847199468i
    {numarray asin 1e153-1e140i} 1.5707963267947966-352.98866640864895i
    {numarray asin 2.0-1.0i} 1.0634400235777521-1.4693517443681852i
    {numarray asin 0.5+0.0i} 0.5235987755982989-0.0i
    {numarray asin 1e10-1e10i} 0.7853981633974483-24.065571700780374i
    {numarray asin -1e5+0.0i} -1.5707963267948966+12.206072645505174i
    {numarray asin 1e5+1e-3i} 1.5707963167948966+12.206072645505174i
    {numarray acos 0.5+0.25i} 1.069187473519396-0.2813960562452929i
    {numarray acos -1.5+2.0i} 2.177307844994651-1.6224941488715938i
    {numarray acos 3.0-0.75i} 0.25819628328739297+1.7984283835761978i
    {numarray acos -0.1-0.2i} 1.6689938379283946+0.19963938538953307i
    {numarray acos 2.0+0.0i} 0.0+1.3169578969248166i
    {numarray acos 0.0+1.0i} 1.5707963267948966-0.881373587019543i
    {numarray acos 0.001+5.0i} 1.5706002106621277-2.312438360130073i
    {numarray acos 12.0-7.0i} 0.5292041520336435+3.3238559784976043i
    {numarray acos -20.0+0.5i} 3.1165665904641924-3.6885674440658636i
    {numarray acos 0.7+30.0i} 1.5474801647428005-4.094893919810509i
    {numarray acos 100.0+1e-05i} 1.0000500037503095e-7-5.298292365610489i
    {numarray acos -300.0-2.0i} 3.134926048651872+6.3969490995255525i
    {numarray acos 1e-300+1.0i} 1.5707963267948966-0.881373587019543i
    {numarray acos -0.0-0.0i} 1.5707963267948966+0.0i
    {numarray acos 1.0-0.0i} 0.0+0.0i
    {numarray acos 709.0+0.5i} 0.0007052192023197288-7.257002458425732i
    {numarray acos 0.5+709.0i} 1.5700911089954903-7.257003453090846i
    {numarray acos -709.0-3.0i} 3.137361362926759+7.257011161704357i
    {numarray acos 354.0+0.1i} 0.000282486995293028-6.562442138630612i
    {numarray acos 0.3+354.0i} 1.5699488727519124-6.562446447732287i
    {numarray acos -354.0+2.0i} 3.1359429736456286-6.562458058321314i
    {numarray acos 0.3-354.0i} 1.5699488727519124+6.562446447732287i
    {numarray acos 1e100-2e100i} 1.1071487177940904+231.75637543618157i
    {numarray acos -1e150-1e150i} 2.356194490192345+346.4274847199468i
    {numarray acos 1e153-1e140i} 1e-13+352.98866640864895i
    {numarray acos 2.0-1.0i} 0.5073563032171444+1.4693517443681852i
    {numarray acos 0.5+0.0i} 1.0471975511965979+0.0i
    {numarray acos 1e10-1e10i} 0.7853981633974483+24.065571700780374i
    {numarray acos -1e5+0.0i} 3.141592653589793-12.206072645505174i
    {numarray acos 1e5+1e-3i} 1.00000000005e-8-12.206072645505174i
    {numarray atan 0.5+0.25i} 0.4842544903299662+0.20058661813123432i
    {numarray atan -1.5+2.0i} -1.311223269671635+0.3104282830771958i
    {numarray atan 3.0-0.75i} 1.2651884866374963-0.07148911162107778i
    {numarray atan -0.1-0.2i} -0.10374811321760134-0.20058661813123427i
    {numarray atan 2.0+0.0i} 1.1071487177940904+0.0i
    {numarray atan 0.0+1.0i} 0.0+Infi
    {numarray atan 0.001+5.0i} 1.5707546601300626+0.202732545373527i
    {numarray atan 12.0-7.0i} 1.508618829521516-0.03614530720277689i
    {numarray atan -20.0+0.5i} -1.5208690061300532+0.0012461084989171308i
    {numarray atan 0.7+30.0i} 1.5700181086548937+0.03332750863494438i
    {numarray atan 100.0+1e-05i} 1.5607966601082315+9.9990000999899e-10i
    {numarray atan -300.0-2.0i} -1.5674631539454322-2.222098773753376e-5i
    {numarray atan -0.0-0.0i} -0.0+0.0i
    {numarray atan 1.0-0.0i} 0.7853981633974483+0.0i
    {numarray atan 709.0+0.5i} 1.5693858911960832+9.946641243064771e-7i
    {numarray atan 0.5+709.0i} 1.5707953321268149+0.0014104374693608272i
    {numarray atan -709.0-3.0i} -1.5693859157465428-5.9678808654669816e-6i
    {numarray atan 354.0+0.1i} 1.5679714757771752+7.979762683460523e-7i
    {numarray atan 0.3+354.0i} 1.5707939328294134+0.002824864242259017i
    {numarray atan -354.0+2.0i} -1.5679715657149798+1.595901724913761e-5i
    {numarray atan 0.3-354.0i} 1.5707939328294134-0.0028248642422590174i
    {numarray atan 1e100-2e100i} 1.5707963267948966-4e-101i
    {numarray atan -1e150-1e150i} -1.5707963267948966-5.000000000000001e-151i
    {numarray atan 1e153-1e140i} 1.5707963267948966-1e-166i
    {numarray atan 2.0-1.0i} 1.1780972450961724-0.17328679513998632i
    {numarray atan 0.5+0.0i} 0.4636476090008061+0.0i
    {numarray atan 1e10-1e10i} 1.5707963267448966-5e-11i
    {numarray atan -1e5+0.0i} -1.570786326794897+0.0i
    {numarray atan 1e5+1e-3i} 1.570786326794897+9.999999998999999e-14i
    {numarray asinh 0.5+0.25i} 0.49267568342077056+0.22432845263466752i
    {numarray asinh -1.5+2.0i} -1.6004100552346137+0.8877651461839051i
    {numarray asinh 3.0-0.75i} 1.8445760096309898-0.2334714490256083i
    {numarray asinh -0.1-0.2i} -0.10186391598012426-0.20030357109930033i
    {numarray asinh 2.0+0.0i} 1.4436354751788103-0.0i
    {numarray asinh 0.0+1.0i} -0.0+1.5707963267948966i
    {numarray asinh 0.001+5.0i} 2.292431690824109+1.5705922026526768i
    {numarray asinh 12.0-7.0i} 3.325131166032159-0.5269490583263705i
    {numarray asinh -20.0+0.5i} -3.6898151043614615+0.024963640934697804i
    {numarray asinh 0.7+30.0i} 4.094339270698339+1.547454267004386i
    {numarray asinh 100.0+1e-05i} 5.298342365610593+9.999500037496844e-8i
    {numarray asinh -300.0-2.0i} -6.396954654340422-0.0066665308704317245i
    {numarray asinh 1e-300+1.0i} 1e-150+1.5707963267948966i
    {numarray asinh -0.0-0.0i} -0.0-0.0i
    {numarray asinh 1.0-0.0i} 0.881373587019543-0.0i
    {numarray asinh 709.0+0.5i} 7.257003453090846+0.000705217799406318i
    {numarray asinh 0.5+709.0i} 7.257002458425732+1.570091107592577i
    {numarray asinh -709.0-3.0i} -7.257012156317531-0.004231282245846371i
    {numarray asinh 354.0+0.1i} 6.562446128543155+0.00028248474110497036i
    {numarray asinh 0.3+354.0i} 6.562442457827385+1.5699488659893568i
    {numarray asinh -354.0+2.0i} -6.562462047852768+0.005649634863274061i
    {numarray asinh 0.3-354.0i} 6.562442457827385-1.5699488659893568i
    {numarray asinh 1e100-2e100i} 231.75637543618157-1.1071487177940904i
    {numarray asinh -1e150-1e150i} -346.4274847199468-0.7853981633974483i
    {numarray asinh 1e153-1e140i} 352.98866640864895-1e-13i
    {numarray asinh 2.0-1.0i} 1.5285709194809978-0.42707858639247614i
    {numarray asinh 0.5+0.0i} 0.48121182505960347-0.0i
    {numarray asinh -1e5+0.0i} -12.206072645555174-0.0i
    {numarray asinh 1e5+1e-3i} 12.206072645555174+9.9999999995e-9i
    {numarray acosh 0.5+0.25i} 0.2813960562452929+1.069187473519396i
    {numarray acosh -1.5+2.0i} 1.6224941488715938+2.177307844994651i
    {numarray acosh 3.0-0.75i} 1.7984283835761978-0.25819628328739297i
    {numarray acosh -0.1-0.2i} 0.19963938538953307-1.6689938379283946i
    {numarray acosh 2.0+0.0i} 1.3169578969248166-0.0i
    {numarray acosh 0.0+1.0i} 0.881373587019543+1.5707963267948966i
    {numarray acosh 0.001+5.0i} 2.312438360130073+1.5706002106621277i
    {numarray acosh 12.0-7.0i} 3.3238559784976043-0.5292041520336435i
    {numarray acosh -20.0+0.5i} 3.6885674440658636+3.1165665904641924i
    {numarray acosh 0.7+30.0i} 4.094893919810509+1.5474801647428005i
    {numarray acosh 100.0+1e-05i} 5.298292365610489+1.0000500037503095e-7i
    {numarray acosh -300.0-2.0i} 6.3969490995255525-3.134926048651872i
    {numarray acosh 1e-300+1.0i} 0.881373587019543+1.5707963267948966i
    {numarray acosh -0.0-0.0i} -0.0+1.5707963267948966i
    {numarray acosh 1.0-0.0i} -0.0+0.0i
    {numarray acosh 709.0+0.5i} 7.257002458425732+0.0007052192023197288i
    {numarray acosh 0.5+709.0i} 7.257003453090846+1.5700911089954903i
    {numarray acosh -709.0-3.0i} 7.257011161704357-3.137361362926759i
    {numarray acosh 354.0+0.1i} 6.562442138630612+0.000282486995293028i
    {numarray acosh 0.3+354.0i} 6.562446447732287+1.5699488727519124i
    {numarray acosh -354.0+2.0i} 6.562458058321314+3.1359429736456286i
    {numarray acosh 0.3-354.0i} 6.562446447732287-1.5699488727519124i
    {numarray acosh 1e100-2e100i} 231.75637543618157-1.1071487177940904i
    {numarray acosh -1e150-1e150i} 346.4274847199468-2.356194490192345i
    {numarray acosh 1e153-1e140i} 352.98866640864895-1e-13i
    {numarray acosh 2.0-1.0i} 1.4693517443681852-0.5073563032171444i
    {numarray acosh 0.5+0.0i} -0.0+1.0471975511965979i
    {numarray acosh 1e10-1e10i} 24.065571700780374-0.7853981633974483i
    {numarray acosh -1e5+0.0i} 12.206072645505174+3.141592653589793i
    {numarray acosh 1e5+1e-3i} 12.206072645505174+1.00000000005e-8i
    {numarray atanh 0.5+0.25i} 0.5003700000525311+0.3143981432077165i
    {numarray atanh -1.5+2.0i} -0.22008968066202295+1.2452579660726568i
    {numarray atanh 3.0-0.75i} 0.32231759620945777-1.4840849666574578i
    {numarray atanh -0.1-0.2i} -0.09641562020299616-0.19926122283321013i
    {numarray atanh 2.0+0.0i} 0.5493061443340549+1.5707963267948966i
    {numarray atanh 0.0+1.0i} 0.0+0.7853981633974483i
    {numarray atanh 0.001+5.0i} 3.8461537058109596e-5+1.3734007743414653i
    {numarray atanh 12.0-7.0i} 0.06217415643470681-1.5344024024929341i
    {numarray atanh -20.0+0.5i} -0.05001034220521615+1.5695439812609704i
    {numarray atanh 0.7+30.0i} 0.0007764928759553813+1.5374934289820803i
    {numarray atanh 100.0+1e-05i} 0.010000333353334662+1.5707963257947966i
    {numarray atanh -300.0-2.0i} -0.0033331975342387023-1.570774105313405i
    {numarray atanh 1e-300+1.0i} 5e-301+0.7853981633974483i
    {numarray atanh -0.0-0.0i} 0.0-0.0i
    {numarray atanh 1.0-0.0i} Inf-0.0i
    {numarray atanh 709.0+0.5i} 0.0014104374693608272+1.5707953321268149i
    {numarray atanh 0.5+709.0i} 9.946641243064771e-7+1.5693858911960832i
    {numarray atanh -709.0-3.0i} -0.001410412918705803-1.5707903588902878i
    {numarray atanh 354.0+0.1i} 0.0028248660456370927+1.5707955288058928i
    {numarray atanh 0.3+354.0i} 2.393927276816692e-6+1.5679714775804956i
    {numarray atanh -354.0+2.0i} -0.0028247761049618693+1.5707803675229641i
    {numarray atanh 0.3-354.0i} 2.393927276816692e-6-1.5679714775804956i
    {numarray atanh 1e100-2e100i} 2e-101-1.5707963267948966i
    {numarray atanh -1e150-1e150i} -5.000000000000001e-151-1.5707963267948966i
    {numarray atanh 1e153-1e140i} 1e-153-1.5707963267948966i
    {numarray atanh 2.0-1.0i} 0.40235947810852507-1.3389725222944935i
    {numarray atanh 0.5+0.0i} 0.5493061443340549+0.0i
    {numarray atanh 1e10-1e10i} 5e-11-1.5707963267448966i
    {numarray atanh -1e5+0.0i} -1.0000000000333334e-5+1.5707963267948966i
    {numarray atanh 1e5+1e-3i} 1.000000000033333e-5+1.5707963267947966i
}

set ordinaryPowers {
    {numarray .^ 1+1i 2} 1.2246467991473532e-16+2.0i
    {numarray .^ 0.5-2i 3+0.5i} -15.125848687996587+7.762181057618032i
    {numarray .^ -8 0.5+0i} 1.7319121124709863e-16+2.82842712474619i
    {numarray .^ 2 3+0i} 7.999999999999998+0.0i
    {numarray .^ 1e-5+0i 2.5} 3.162277660168375e-13+0.0i
    {numarray .^ 1+1i 0+1i} 0.4288290062943678+0.15487175246424678i
    {numarray .^ 0+1i 2} -1.0+1.2246467991473532e-16i
    {numarray .^ -1-1i -0.5+0.25i} 0.45662759583066026+1.4450975290559211i
    {numarray .^ 10+0i 300} 1.00000000000009e+300+0.0i
    {numarray .^ 1e100+1e100i 0.5} 1.0986841134678166e+50+4.550898605622301e+49i
    {numarray .^ 0+0i -1} NaN+NaNi
    {numarray .^ 0+0i 0+1i} NaN+NaNi
    {numarray .^ 0+0i -2+1i} NaN+NaNi
    {numarray .^ 0+0i 0-1i} NaN+NaNi
    {numarray .^ 0 -1+0i} NaN+NaNi
    {numarray .^ 0.0 0.5i} NaN+NaNi
    {numarray .^ 0+0i NaN} NaN+NaNi
    {numarray .^ 0+0i Inf+0i} NaN+NaNi
    {numarray .^ 1+1i 0} 1.0+0.0i
    {numarray .^ 1+1i 0+0i} 1.0+0.0i
}

set ordinaryQuotients {
    {numarray ./ 1+2i 3+4i} 0.44+0.08i
    {numarray .\\ 3+4i 1+2i} 0.44+0.08i
    {apply {{a b} {numarray ./= a $b}} 1+2i 3+4i} 0.44+0.08i
    {apply {{a b} {numarray .\\= a $b}} 3+4i 1+2i} 0.44+0.08i
    {numarray ./ 3+4i 1+2i} 2.2-0.4i
    {numarray .\\ 1+2i 3+4i} 2.2-0.4i
    {apply {{a b} {numarray ./= a $b}} 3+4i 1+2i} 2.2-0.4i
    {apply {{a b} {numarray .\\= a $b}} 1+2i 3+4i} 2.2-0.4i
    {numarray ./ 1 3+4i} 0.12-0.16i
    {numarray .\\ 3+4i 1} 0.12-0.16i
    {apply {{a b} {numarray ./= a $b}} 1 3+4i} 0.12-0.16i
    {apply {{a b} {numarray .\\= a $b}} 3+4i 1} 0.12-0.16i
    {numarray ./ 1+2i 2.0} 0.5+1.0i
    {numarray .\\ 2.0 1+2i} 0.5+1.0i
    {apply {{a b} {numarray ./= a $b}} 1+2i 2.0} 0.5+1.0i
    {apply {{a b} {numarray .\\= a $b}} 2.0 1+2i} 0.5+1.0i
    {numarray ./ Inf+0i 2.0} Inf+NaNi
    {numarray .\\ 2.0 Inf+0i} Inf+NaNi
    {apply {{a b} {numarray ./= a $b}} Inf+0i 2.0} Inf+NaNi
    {apply {{a b} {numarray .\\= a $b}} 2.0 Inf+0i} Inf+NaNi
    {numarray ./ 1+0i 0+0i} NaN+NaNi
    {numarray .\\ 0+0i 1+0i} NaN+NaNi
    {apply {{a b} {numarray ./= a $b}} 1+0i 0+0i} NaN+NaNi
    {apply {{a b} {numarray .\\= a $b}} 0+0i 1+0i} NaN+NaNi
    {numarray ./ 1+0i 0.0} NaN+NaNi
    {numarray .\\ 0.0 1+0i} NaN+NaNi
    {apply {{a b} {numarray ./= a $b}} 1+0i 0.0} NaN+NaNi
    {apply {{a b} {numarray .\\= a $b}} 0.0 1+0i} NaN+NaNi
    {numarray ./ 1e150+2i 1e150+1e150i} 0.5-0.5i
    {numarray .\\ 1e150+1e150i 1e150+2i} 0.5-0.5i
    {apply {{a b} {numarray ./= a $b}} 1e150+2i 1e150+1e150i} 0.5-0.5i
    {apply {{a b} {numarray .\\= a $b}} 1e150+1e150i 1e150+2i} 0.5-0.5i
    {numarray ./ 1e-150+1e-150i 1e-150-1e-150i} 0.0+1.0i
    {numarray .\\ 1e-150-1e-150i 1e-150+1e-150i} 0.0+1.0i
    {apply {{a b} {numarray ./= a $b}} 1e-150+1e-150i 1e-150-1e-150i} 0.0+1.0i
    {apply {{a b} {numarray .\\= a $b}} 1e-150-1e-150i 1e-150+1e-150i} 0.0+1.0i
    {numarray ./ 1e300+1e300i 2e-154+0i} Inf+Infi
    {numarray .\\ 2e-154+0i 1e300+1e300i} Inf+Infi
    {apply {{a b} {numarray ./= a $b}} 1e300+1e300i 2e-154+0i} Inf+Infi
    {apply {{a b} {numarray .\\= a $b}} 2e-154+0i 1e300+1e300i} Inf+Infi
    {numarray ./ 1e153+1e153i 9e153+0i} 0.1111111111111111+0.1111111111111111i
    {numarray .\\ 9e153+0i 1e153+1e153i} 0.1111111111111111+0.1111111111111111i
    {apply {{a b} {numarray ./= a $b}} 1e153+1e153i 9e153+0i} 0.1111111111111111+0.1111111111111111i
    {apply {{a b} {numarray .\\= a $b}} 9e153+0i 1e153+1e153i} 0.1111111111111111+0.1111111111111111i
    {numarray ./ 5-3i 2e-154+2e-154i} 4.999999999999999e+153-2e+154i
    {numarray .\\ 2e-154+2e-154i 5-3i} 4.999999999999999e+153-2e+154i
    {apply {{a b} {numarray ./= a $b}} 5-3i 2e-154+2e-154i} 4.999999999999999e+153-2e+154i
    {apply {{a b} {numarray .\\= a $b}} 2e-154+2e-154i 5-3i} 4.999999999999999e+153-2e+154i
    {numarray ./ 0+0i 1+1i} 0.0+0.0i
    {numarray .\\ 1+1i 0+0i} 0.0+0.0i
    {apply {{a b} {numarray ./= a $b}} 0+0i 1+1i} 0.0+0.0i
    {apply {{a b} {numarray .\\= a $b}} 1+1i 0+0i} 0.0+0.0i
    {numarray ./ -0.0-0.0i 1+1i} -0.0+0.0i
    {numarray .\\ 1+1i -0.0-0.0i} -0.0+0.0i
    {apply {{a b} {numarray ./= a $b}} -0.0-0.0i 1+1i} -0.0+0.0i
    {apply {{a b} {numarray .\\= a $b}} 1+1i -0.0-0.0i} -0.0+0.0i
    {numarray ./ 7 0+1e-100i} 0.0-7e+100i
    {numarray .\\ 0+1e-100i 7} 0.0-7e+100i
    {apply {{a b} {numarray ./= a $b}} 7 0+1e-100i} 0.0-7e+100i
    {apply {{a b} {numarray .\\= a $b}} 0+1e-100i 7} 0.0-7e+100i
    {numarray ./ NaN+1i 1+1i} NaN+NaNi
    {numarray .\\ 1+1i NaN+1i} NaN+NaNi
    {apply {{a b} {numarray ./= a $b}} NaN+1i 1+1i} NaN+NaNi
    {apply {{a b} {numarray .\\= a $b}} 1+1i NaN+1i} NaN+NaNi
    {numarray ./ 1+1i NaN+0i} NaN+NaNi
    {numarray .\\ NaN+0i 1+1i} NaN+NaNi
    {apply {{a b} {numarray ./= a $b}} 1+1i NaN+0i} NaN+NaNi
    {apply {{a b} {numarray .\\= a $b}} NaN+0i 1+1i} NaN+NaNi
    {numarray ./ Inf+Infi 1+1i} Inf+NaNi
    {numarray .\\ 1+1i Inf+Infi} Inf+NaNi
    {apply {{a b} {numarray ./= a $b}} Inf+Infi 1+1i} Inf+NaNi
    {apply {{a b} {numarray .\\= a $b}} 1+1i Inf+Infi} Inf+NaNi
    {numarray ./ 1+1i Inf+1i} NaN+NaNi
    {numarray .\\ Inf+1i 1+1i} NaN+NaNi
    {apply {{a b} {numarray ./= a $b}} 1+1i Inf+1i} NaN+NaNi
    {apply {{a b} {numarray .\\= a $b}} Inf+1i 1+1i} NaN+NaNi
}

set ordinarySystems {
    {numarray \\ {{1 0} {0 1} {0 0}} {1 2 3}} {1.0 2.0}
    {numarray qreco {{1 0} {0 1} {0 0}}} {{{2.0 0.0} {0.0 2.0} {0.0 0.0}} {-1.0 -1.0}}
    {numarray \\ {{1 1} {1 2} {1 3}} {1 2 2}} {0.6666666666666666 0.5}
    {numarray qreco {{1 1} {1 2} {1 3}}} {{{1.5773502691896257 -3.4641016151377553} {0.5773502691896258 1.2588190451025205} {0.5773502691896258 0.9659258262890683}} {-1.7320508075688772 -1.4142135623730945}}
    {numarray \\ {{4 1 2} {1 5 3} {2 3 6} {1 1 1}} {{1 2} {3 4} {5 6} {7 8}}} {{0.13538461538461552 0.36923076923076964} {0.3584615384615383 0.5230769230769232} {0.636923076923077 0.646153846153846}}
    {numarray qreco {{4 1 2} {1 5 3} {2 3 6} {1 1 1}}} {{{1.8528028654224418 -3.411211461689766 -5.116817192534649} {0.21320071635561041 1.9101392606175756 -3.7572182902871614} {0.42640143271122083 0.4021127940189188 1.999141181065426} {0.21320071635561041 0.0997588450654428 -0.04143549564305309}} {-4.69041575982343 -4.935953440181175 -3.114721903687942}}
    {numarray \\ {{2.5 -1} {0.5 3} {1 1}} {1 -2 0.5}} {0.26666666666666666 -0.5909090909090909}
    {numarray qreco {{2.5 -1} {0.5 3} {1 1}}} {{{1.912870929175277 2.220446049250313e-16} {0.18257418583505536 1.9333118186934355} {0.3651483716701107 0.3590669144980528}} {-2.7386127875258306 -3.3166247903554}}
    {numarray \\ {{1e100 2e100} {3e100 -1e100}} {1e100 2e100}} {0.7142857142857144 0.14285714285714282}
    {numarray qreco {{1e100 2e100} {3e100 -1e100}}} {{{1.316227766016838 3.162277660168381e+99} {0.9486832980505139 2.0}} {-3.162277660168379e+100 2.2135943621178657e+100}}
    {numarray \\ {{1e-100 2e-100} {3e-100 -1e-100}} {1 2}} {7.142857142857144e+99 1.428571428571427e+99}
    {numarray qreco {{1e-100 2e-100} {3e-100 -1e-100}}} {{{1.316227766016838 3.162277660168384e-101} {0.9486832980505138 2.0}} {-3.1622776601683794e-100 2.2135943621178652e-100}}
    {numarray \\ {{1+1i 2} {0.5-1i 3i} {1 1}} {1 2i 3-1i}} {0.4810126582278483-0.14345991561181443i 0.7805907172995781-0.08860759493670889i}
    {numarray qreco {{1+1i 2} {0.5-1i 3i} {1 1}}} {{{1.6859943405700353+0.0i -0.17149858514250838+0.17149858514250887i} {-0.17149858514250885-0.5144957554275266i 1.9790141320534143+0.0i} {0.3429971702850177-0.3429971702850177i 0.13917651695304012-0.14886647160633698i}} {-1.457737973711325-1.457737973711325i -0.2790747609363723-3.723344430535072i}}
    {numarray \\ {{{3+4i}}} 5} 0.6-0.8i
    {numarray qreco {{{3+4i}}}} {{{2.0+0.0i}} -3.0-4.0i}
    {numarray \\ {{1i 0} {0 1i} {1 1}} {{1 2} {3i 4} {0 1}}} {{-0.9999999999999998-0.6666666666666666i 0.3333333333333332+1.570092458683775e-16i} {2.0+0.33333333333333337i 0.3333333333333335-2.0000000000000004i}}
    {numarray qreco {{1i 0} {0 1i} {1 1}}} {{{1.7071067811865475+0.0i 0.0-0.7071067811865475i} {0.0+0.0i 1.816496580927726+0.0i} {0.0-0.7071067811865475i 0.0-0.5773502691896258i}} {-0.0-1.4142135623730951i -0.0-1.224744871391589i}}
    {numarray \\ {{1e100+1e100i 2e100} {3e100 -1e100i}} {1e100 2e100i}} {0.19230769230769232+0.9615384615384615i 0.8846153846153845-0.5769230769230771i}
    {numarray qreco {{1e100+1e100i 2e100} {3e100 -1e100i}}} {{{1.4264014327112209+0.0i -1.4924050144892736e+100+6.396021490668312e+99i} {0.6396021490668312-0.6396021490668312i 2.0+0.0i}} {-2.345207879911715e+100-2.345207879911715e+100i 1.2792042981336626e+100-8.528028654224415e+99i}}
    {numarray \\ {{0 1} {0 1}} {1 2}} {NaN NaN}
    {numarray qreco {{0 1} {0 1}}} {{{0.0 1.0} {0.0 2.0}} {-0.0 -1.0}}
}

set ordinarySvd {
    {numarray svd1 {{3 0} {0 4}}} {4.0 3.0}
    {numarray svd1 {{1 2} {3 4}}} {5.464985704219043 0.3659661906262574}
    {numarray svd1 {{1 2 2}}} {3.0 0.0}
    {numarray svd1 {{{-2}}}} 2.0
    {numarray svd1 {{1 2} {3 4} {5 6}}} {9.52551809156511 0.5143005806586449}
}

set infiniteArguments {
    {numarray exp Inf+0i} Inf+NaNi
    {numarray exp 0+Infi} NaN+NaNi
    {numarray exp Inf-1.5i} Inf-Infi
    {numarray exp -1.5+Infi} NaN+NaNi
    {numarray exp Inf+2i} -Inf+Infi
    {numarray exp 2+Infi} NaN+NaNi
    {numarray exp Inf+1e300i} -Inf-Infi
    {numarray exp 1e300+Infi} NaN+NaNi
    {numarray exp Inf+Infi} NaN+NaNi
    {numarray exp Inf-Infi} NaN+NaNi
    {numarray exp Inf+NaNi} NaN+NaNi
    {numarray exp -Inf+0i} 0.0+0.0i
    {numarray exp 0-Infi} NaN+NaNi
    {numarray exp -Inf-1.5i} 0.0-0.0i
    {numarray exp -1.5-Infi} NaN+NaNi
    {numarray exp -Inf+2i} -0.0+0.0i
    {numarray exp 2-Infi} NaN+NaNi
    {numarray exp -Inf+1e300i} -0.0-0.0i
    {numarray exp 1e300-Infi} NaN+NaNi
    {numarray exp -Inf+Infi} NaN+NaNi
    {numarray exp -Inf-Infi} NaN+NaNi
    {numarray exp -Inf+NaNi} NaN+NaNi
    {numarray exp NaN+0i} NaN+NaNi
    {numarray exp 0+NaNi} NaN+NaNi
    {numarray exp NaN-1.5i} NaN+NaNi
    {numarray exp -1.5+NaNi} NaN+NaNi
    {numarray exp NaN+2i} NaN+NaNi
    {numarray exp 2+NaNi} NaN+NaNi
    {numarray exp NaN+1e300i} NaN+NaNi
    {numarray exp 1e300+NaNi} NaN+NaNi
    {numarray exp NaN+Infi} NaN+NaNi
    {numarray exp NaN-Infi} NaN+NaNi
    {numarray exp NaN+NaNi} NaN+NaNi
    {numarray log Inf+0i} Inf+0.0i
    {numarray log 0+Infi} Inf+1.5707963267948966i
    {numarray log Inf-1.5i} Inf-0.0i
    {numarray log -1.5+Infi} Inf+1.5707963267948966i
    {numarray log Inf+2i} Inf+0.0i
    {numarray log 2+Infi} Inf+1.5707963267948966i
    {numarray log Inf+1e300i} Inf+0.0i
    {numarray log 1e300+Infi} Inf+1.5707963267948966i
    {numarray log Inf+Infi} Inf+0.7853981633974483i
    {numarray log Inf-Infi} Inf-0.7853981633974483i
    {numarray log Inf+NaNi} Inf+NaNi
    {numarray log -Inf+0i} Inf+3.141592653589793i
    {numarray log 0-Infi} Inf-1.5707963267948966i
    {numarray log -Inf-1.5i} Inf-3.141592653589793i
    {numarray log -1.5-Infi} Inf-1.5707963267948966i
    {numarray log -Inf+2i} Inf+3.141592653589793i
    {numarray log 2-Infi} Inf-1.5707963267948966i
    {numarray log -Inf+1e300i} Inf+3.141592653589793i
    {numarray log 1e300-Infi} Inf-1.5707963267948966i
    {numarray log -Inf+Infi} Inf+2.356194490192345i
    {numarray log -Inf-Infi} Inf-2.356194490192345i
    {numarray log -Inf+NaNi} Inf+NaNi
    {numarray log NaN+0i} NaN+NaNi
    {numarray log 0+NaNi} NaN+NaNi
    {numarray log NaN-1.5i} NaN+NaNi
    {numarray log -1.5+NaNi} NaN+NaNi
    {numarray log NaN+2i} NaN+NaNi
    {numarray log 2+NaNi} NaN+NaNi
    {numarray log NaN+1e300i} NaN+NaNi
    {numarray log 1e300+NaNi} NaN+NaNi
    {numarray log NaN+Infi} Inf+NaNi
    {numarray log NaN-Infi} Inf+NaNi
    {numarray log NaN+NaNi} NaN+NaNi
    {numarray sin Inf+0i} NaN+NaNi
    {numarray sin 0+Infi} NaN+Infi
    {numarray sin Inf-1.5i} NaN+NaNi
    {numarray sin -1.5+Infi} -Inf+Infi
    {numarray sin Inf+2i} NaN+NaNi
    {numarray sin 2+Infi} Inf-Infi
    {numarray sin Inf+1e300i} NaN+NaNi
    {numarray sin 1e300+Infi} -Inf-Infi
    {numarray sin Inf+Infi} NaN+NaNi
    {numarray sin Inf-Infi} NaN+NaNi
    {numarray sin Inf+NaNi} NaN+NaNi
    {numarray sin -Inf+0i} NaN+NaNi
    {numarray sin 0-Infi} NaN-Infi
    {numarray sin -Inf-1.5i} NaN+NaNi
    {numarray sin -1.5-Infi} -Inf-Infi
    {numarray sin -Inf+2i} NaN+NaNi
    {numarray sin 2-Infi} Inf+Infi
    {numarray sin -Inf+1e300i} NaN+NaNi
    {numarray sin 1e300-Infi} -Inf+Infi
    {numarray sin -Inf+Infi} NaN+NaNi
    {numarray sin -Inf-Infi} NaN+NaNi
    {numarray sin -Inf+NaNi} NaN+NaNi
    {numarray sin NaN+0i} NaN+NaNi
    {numarray sin 0+NaNi} NaN+NaNi
    {numarray sin NaN-1.5i} NaN+NaNi
    {numarray sin -1.5+NaNi} NaN+NaNi
    {numarray sin NaN+2i} NaN+NaNi
    {numarray sin 2+NaNi} NaN+NaNi
    {numarray sin NaN+1e300i} NaN+NaNi
    {numarray sin 1e300+NaNi} NaN+NaNi
    {numarray sin NaN+Infi} NaN+NaNi
    {numarray sin NaN-Infi} NaN+NaNi
    {numarray sin NaN+NaNi} NaN+NaNi
    {numarray cos Inf+0i} NaN+NaNi
    {numarray cos 0+Infi} Inf+NaNi
    {numarray cos Inf-1.5i} NaN+NaNi
    {numarray cos -1.5+Infi} Inf+Infi
    {numarray cos Inf+2i} NaN+NaNi
    {numarray cos 2+Infi} -Inf-Infi
    {numarray cos Inf+1e300i} NaN+NaNi
    {numarray cos 1e300+Infi} -Inf+Infi
    {numarray cos Inf+Infi} NaN+NaNi
    {numarray cos Inf-Infi} NaN+NaNi
    {numarray cos Inf+NaNi} NaN+NaNi
    {numarray cos -Inf+0i} NaN+NaNi
    {numarray cos 0-Infi} Inf+NaNi
    {numarray cos -Inf-1.5i} NaN+NaNi
    {numarray cos -1.5-Infi} Inf-Infi
    {numarray cos -Inf+2i} NaN+NaNi
    {numarray cos 2-Infi} -Inf+Infi
    {numarray cos -Inf+1e300i} NaN+NaNi
    {numarray cos 1e300-Infi} -Inf-Infi
    {numarray cos -Inf+Infi} NaN+NaNi
    {numarray cos -Inf-Infi} NaN+NaNi
    {numarray cos -Inf+NaNi} NaN+NaNi
    {numarray cos NaN+0i} NaN+NaNi
    {numarray cos 0+NaNi} NaN+NaNi
    {numarray cos NaN-1.5i} NaN+NaNi
    {numarray cos -1.5+NaNi} NaN+NaNi
    {numarray cos NaN+2i} NaN+NaNi
    {numarray cos 2+NaNi} NaN+NaNi
    {numarray cos NaN+1e300i} NaN+NaNi
    {numarray cos 1e300+NaNi} NaN+NaNi
    {numarray cos NaN+Infi} NaN+NaNi
    {numarray cos NaN-Infi} NaN+NaNi
    {numarray cos NaN+NaNi} NaN+NaNi
    {numarray tan Inf+0i} NaN+NaNi
    {numarray tan 0+Infi} 0.0+NaNi
    {numarray tan Inf-1.5i} NaN+NaNi
    {numarray tan -1.5+Infi} -0.0+NaNi
    {numarray tan Inf+2i} NaN+NaNi
    {numarray tan 2+Infi} -0.0+NaNi
    {numarray tan Inf+1e300i} NaN+NaNi
    {numarray tan 1e300+Infi} 0.0+NaNi
    {numarray tan Inf+Infi} NaN+NaNi
    {numarray tan Inf-Infi} NaN+NaNi
    {numarray tan Inf+NaNi} NaN+NaNi
    {numarray tan -Inf+0i} NaN+NaNi
    {numarray tan 0-Infi} 0.0+NaNi
    {numarray tan -Inf-1.5i} NaN+NaNi
    {numarray tan -1.5-Infi} -0.0+NaNi
    {numarray tan -Inf+2i} NaN+NaNi
    {numarray tan 2-Infi} -0.0+NaNi
    {numarray tan -Inf+1e300i} NaN+NaNi
    {numarray tan 1e300-Infi} 0.0+NaNi
    {numarray tan -Inf+Infi} NaN+NaNi
    {numarray tan -Inf-Infi} NaN+NaNi
    {numarray tan -Inf+NaNi} NaN+NaNi
    {numarray tan NaN+0i} NaN+NaNi
    {numarray tan 0+NaNi} NaN+NaNi
    {numarray tan NaN-1.5i} NaN+NaNi
    {numarray tan -1.5+NaNi} NaN+NaNi
    {numarray tan NaN+2i} NaN+NaNi
    {numarray tan 2+NaNi} NaN+NaNi
    {numarray tan NaN+1e300i} NaN+NaNi
    {numarray tan 1e300+NaNi} NaN+NaNi
    {numarray tan NaN+Infi} NaN+NaNi
    {numarray tan NaN-Infi} NaN+NaNi
    {numarray tan NaN+NaNi} NaN+NaNi
    {numarray sinh Inf+0i} Inf+NaNi
    {numarray sinh 0+Infi} NaN+NaNi
    {numarray sinh Inf-1.5i} Inf-Infi
    {numarray sinh -1.5+Infi} NaN+NaNi
    {numarray sinh Inf+2i} -Inf+Infi
    {numarray sinh 2+Infi} NaN+NaNi
    {numarray sinh Inf+1e300i} -Inf-Infi
    {numarray sinh 1e300+Infi} NaN+NaNi
    {numarray sinh Inf+Infi} NaN+NaNi
    {numarray sinh Inf-Infi} NaN+NaNi
    {numarray sinh Inf+NaNi} NaN+NaNi
    {numarray sinh -Inf+0i} -Inf+NaNi
    {numarray sinh 0-Infi} NaN+NaNi
    {numarray sinh -Inf-1.5i} -Inf-Infi
    {numarray sinh -1.5-Infi} NaN+NaNi
    {numarray sinh -Inf+2i} Inf+Infi
    {numarray sinh 2-Infi} NaN+NaNi
    {numarray sinh -Inf+1e300i} Inf-Infi
    {numarray sinh 1e300-Infi} NaN+NaNi
    {numarray sinh -Inf+Infi} NaN+NaNi
    {numarray sinh -Inf-Infi} NaN+NaNi
    {numarray sinh -Inf+NaNi} NaN+NaNi
    {numarray sinh NaN+0i} NaN+NaNi
    {numarray sinh 0+NaNi} NaN+NaNi
    {numarray sinh NaN-1.5i} NaN+NaNi
    {numarray sinh -1.5+NaNi} NaN+NaNi
    {numarray sinh NaN+2i} NaN+NaNi
    {numarray sinh 2+NaNi} NaN+NaNi
    {numarray sinh NaN+1e300i} NaN+NaNi
    {numarray sinh 1e300+NaNi} NaN+NaNi
    {numarray sinh NaN+Infi} NaN+NaNi
    {numarray sinh NaN-Infi} NaN+NaNi
    {numarray sinh NaN+NaNi} NaN+NaNi
    {numarray cosh Inf+0i} Inf+NaNi
    {numarray cosh 0+Infi} NaN+NaNi
    {numarray cosh Inf-1.5i} Inf-Infi
    {numarray cosh -1.5+Infi} NaN+NaNi
    {numarray cosh Inf+2i} -Inf+Infi
    {numarray cosh 2+Infi} NaN+NaNi
    {numarray cosh Inf+1e300i} -Inf-Infi
    {numarray cosh 1e300+Infi} NaN+NaNi
    {numarray cosh Inf+Infi} NaN+NaNi
    {numarray cosh Inf-Infi} NaN+NaNi
    {numarray cosh Inf+NaNi} NaN+NaNi
    {numarray cosh -Inf+0i} Inf+NaNi
    {numarray cosh 0-Infi} NaN+NaNi
    {numarray cosh -Inf-1.5i} Inf+Infi
    {numarray cosh -1.5-Infi} NaN+NaNi
    {numarray cosh -Inf+2i} -Inf-Infi
    {numarray cosh 2-Infi} NaN+NaNi
    {numarray cosh -Inf+1e300i} -Inf+Infi
    {numarray cosh 1e300-Infi} NaN+NaNi
    {numarray cosh -Inf+Infi} NaN+NaNi
    {numarray cosh -Inf-Infi} NaN+NaNi
    {numarray cosh -Inf+NaNi} NaN+NaNi
    {numarray cosh NaN+0i} NaN+NaNi
    {numarray cosh 0+NaNi} NaN+NaNi
    {numarray cosh NaN-1.5i} NaN+NaNi
    {numarray cosh -1.5+NaNi} NaN+NaNi
    {numarray cosh NaN+2i} NaN+NaNi
    {numarray cosh 2+NaNi} NaN+NaNi
    {numarray cosh NaN+1e300i} NaN+NaNi
    {numarray cosh 1e300+NaNi} NaN+NaNi
    {numarray cosh NaN+Infi} NaN+NaNi
    {numarray cosh NaN-Infi} NaN+NaNi
    {numarray cosh NaN+NaNi} NaN+NaNi
    {numarray tanh Inf+0i} NaN+0.0i
    {numarray tanh 0+Infi} NaN+NaNi
    {numarray tanh Inf-1.5i} NaN-0.0i
    {numarray tanh -1.5+Infi} NaN+NaNi
    {numarray tanh Inf+2i} NaN-0.0i
    {numarray tanh 2+Infi} NaN+NaNi
    {numarray tanh Inf+1e300i} NaN+0.0i
    {numarray tanh 1e300+Infi} NaN+NaNi
    {numarray tanh Inf+Infi} NaN+NaNi
    {numarray tanh Inf-Infi} NaN+NaNi
    {numarray tanh Inf+NaNi} NaN+NaNi
    {numarray tanh -Inf+0i} NaN+0.0i
    {numarray tanh 0-Infi} NaN+NaNi
    {numarray tanh -Inf-1.5i} NaN-0.0i
    {numarray tanh -1.5-Infi} NaN+NaNi
    {numarray tanh -Inf+2i} NaN-0.0i
    {numarray tanh 2-Infi} NaN+NaNi
    {numarray tanh -Inf+1e300i} NaN+0.0i
    {numarray tanh 1e300-Infi} NaN+NaNi
    {numarray tanh -Inf+Infi} NaN+NaNi
    {numarray tanh -Inf-Infi} NaN+NaNi
    {numarray tanh -Inf+NaNi} NaN+NaNi
    {numarray tanh NaN+0i} NaN+NaNi
    {numarray tanh 0+NaNi} NaN+NaNi
    {numarray tanh NaN-1.5i} NaN+NaNi
    {numarray tanh -1.5+NaNi} NaN+NaNi
    {numarray tanh NaN+2i} NaN+NaNi
    {numarray tanh 2+NaNi} NaN+NaNi
    {numarray tanh NaN+1e300i} NaN+NaNi
    {numarray tanh 1e300+NaNi} NaN+NaNi
    {numarray tanh NaN+Infi} NaN+NaNi
    {numarray tanh NaN-Infi} NaN+NaNi
    {numarray tanh NaN+NaNi} NaN+NaNi
    {numarray asin Inf+0i} NaN-Infi
    {numarray asin 0+Infi} NaN+NaNi
    {numarray asin Inf-1.5i} NaN-Infi
    {numarray asin -1.5+Infi} NaN+NaNi
    {numarray asin Inf+2i} NaN+NaNi
    {numarray asin 2+Infi} NaN+NaNi
    {numarray asin Inf+1e300i} NaN+NaNi
    {numarray asin 1e300+Infi} NaN+NaNi
    {numarray asin Inf+Infi} NaN+NaNi
    {numarray asin Inf-Infi} NaN+NaNi
    {numarray asin Inf+NaNi} NaN+NaNi
    {numarray asin -Inf+0i} NaN+NaNi
    {numarray asin 0-Infi} NaN-Infi
    {numarray asin -Inf-1.5i} NaN-Infi
    {numarray asin -1.5-Infi} NaN-Infi
    {numarray asin -Inf+2i} NaN+NaNi
    {numarray asin 2-Infi} NaN-Infi
    {numarray asin -Inf+1e300i} NaN+NaNi
    {numarray asin 1e300-Infi} NaN+NaNi
    {numarray asin -Inf+Infi} NaN+NaNi
    {numarray asin -Inf-Infi} NaN+NaNi
    {numarray asin -Inf+NaNi} NaN+NaNi
    {numarray asin NaN+0i} NaN+NaNi
    {numarray asin 0+NaNi} NaN+NaNi
    {numarray asin NaN-1.5i} NaN+NaNi
    {numarray asin -1.5+NaNi} NaN+NaNi
    {numarray asin NaN+2i} NaN+NaNi
    {numarray asin 2+NaNi} NaN+NaNi
    {numarray asin NaN+1e300i} NaN+NaNi
    {numarray asin 1e300+NaNi} NaN+NaNi
    {numarray asin NaN+Infi} NaN+NaNi
    {numarray asin NaN-Infi} NaN+NaNi
    {numarray asin NaN+NaNi} NaN+NaNi
    {numarray acos Inf+0i} NaN+Infi
    {numarray acos 0+Infi} NaN+NaNi
    {numarray acos Inf-1.5i} NaN+Infi
    {numarray acos -1.5+Infi} NaN+NaNi
    {numarray acos Inf+2i} NaN+NaNi
    {numarray acos 2+Infi} NaN+NaNi
    {numarray acos Inf+1e300i} NaN+NaNi
    {numarray acos 1e300+Infi} NaN+NaNi
    {numarray acos Inf+Infi} NaN+NaNi
    {numarray acos Inf-Infi} NaN+NaNi
    {numarray acos Inf+NaNi} NaN+NaNi
    {numarray acos -Inf+0i} NaN+NaNi
    {numarray acos 0-Infi} NaN+Infi
    {numarray acos -Inf-1.5i} NaN+Infi
    {numarray acos -1.5-Infi} NaN+Infi
    {numarray acos -Inf+2i} NaN+NaNi
    {numarray acos 2-Infi} NaN+Infi
    {numarray acos -Inf+1e300i} NaN+NaNi
    {numarray acos 1e300-Infi} NaN+NaNi
    {numarray acos -Inf+Infi} NaN+NaNi
    {numarray acos -Inf-Infi} NaN+NaNi
    {numarray acos -Inf+NaNi} NaN+NaNi
    {numarray acos NaN+0i} NaN+NaNi
    {numarray acos 0+NaNi} NaN+NaNi
    {numarray acos NaN-1.5i} NaN+NaNi
    {numarray acos -1.5+NaNi} NaN+NaNi
    {numarray acos NaN+2i} NaN+NaNi
    {numarray acos 2+NaNi} NaN+NaNi
    {numarray acos NaN+1e300i} NaN+NaNi
    {numarray acos 1e300+NaNi} NaN+NaNi
    {numarray acos NaN+Infi} NaN+NaNi
    {numarray acos NaN-Infi} NaN+NaNi
    {numarray acos NaN+NaNi} NaN+NaNi
    {numarray atan Inf+0i} 1.1780972450961724+NaNi
    {numarray atan 0+Infi} 1.5707963267948966+NaNi
    {numarray atan Inf-1.5i} 1.1780972450961724+NaNi
    {numarray atan -1.5+Infi} -1.5707963267948966+NaNi
    {numarray atan Inf+2i} 1.1780972450961724+NaNi
    {numarray atan 2+Infi} 1.5707963267948966+NaNi
    {numarray atan Inf+1e300i} 1.1780972450961724+NaNi
    {numarray atan 1e300+Infi} 1.5707963267948966+NaNi
    {numarray atan Inf+Infi} 1.1780972450961724+NaNi
    {numarray atan Inf-Infi} 1.1780972450961724+NaNi
    {numarray atan Inf+NaNi} NaN+NaNi
    {numarray atan -Inf+0i} -1.1780972450961724+NaNi
    {numarray atan 0-Infi} 1.5707963267948966+NaNi
    {numarray atan -Inf-1.5i} -1.1780972450961724+NaNi
    {numarray atan -1.5-Infi} -1.5707963267948966+NaNi
    {numarray atan -Inf+2i} -1.1780972450961724+NaNi
    {numarray atan 2-Infi} 1.5707963267948966+NaNi
    {numarray atan -Inf+1e300i} -1.1780972450961724+NaNi
    {numarray atan 1e300-Infi} 1.5707963267948966+NaNi
    {numarray atan -Inf+Infi} -1.1780972450961724+NaNi
    {numarray atan -Inf-Infi} -1.1780972450961724+NaNi
    {numarray atan -Inf+NaNi} NaN+NaNi
    {numarray atan NaN+0i} NaN+NaNi
    {numarray atan 0+NaNi} NaN+NaNi
    {numarray atan NaN-1.5i} NaN+NaNi
    {numarray atan -1.5+NaNi} NaN+NaNi
    {numarray atan NaN+2i} NaN+NaNi
    {numarray atan 2+NaNi} NaN+NaNi
    {numarray atan NaN+1e300i} NaN+NaNi
    {numarray atan 1e300+NaNi} NaN+NaNi
    {numarray atan NaN+Infi} NaN+NaNi
    {numarray atan NaN-Infi} NaN+NaNi
    {numarray atan NaN+NaNi} NaN+NaNi
    {numarray asinh Inf+0i} NaN+NaNi
    {numarray asinh 0+Infi} NaN+NaNi
    {numarray asinh Inf-1.5i} NaN+NaNi
    {numarray asinh -1.5+Infi} -Inf+NaNi
    {numarray asinh Inf+2i} NaN+NaNi
    {numarray asinh 2+Infi} NaN+NaNi
    {numarray asinh Inf+1e300i} NaN+NaNi
    {numarray asinh 1e300+Infi} NaN+NaNi
    {numarray asinh Inf+Infi} NaN+NaNi
    {numarray asinh Inf-Infi} NaN+NaNi
    {numarray asinh Inf+NaNi} NaN+NaNi
    {numarray asinh -Inf+0i} -Inf+NaNi
    {numarray asinh 0-Infi} -Inf+NaNi
    {numarray asinh -Inf-1.5i} -Inf+NaNi
    {numarray asinh -1.5-Infi} -Inf+NaNi
    {numarray asinh -Inf+2i} -Inf+NaNi
    {numarray asinh 2-Infi} NaN+NaNi
    {numarray asinh -Inf+1e300i} NaN+NaNi
    {numarray asinh 1e300-Infi} NaN+NaNi
    {numarray asinh -Inf+Infi} NaN+NaNi
    {numarray asinh -Inf-Infi} NaN+NaNi
    {numarray asinh -Inf+NaNi} NaN+NaNi
    {numarray asinh NaN+0i} NaN+NaNi
    {numarray asinh 0+NaNi} NaN+NaNi
    {numarray asinh NaN-1.5i} NaN+NaNi
    {numarray asinh -1.5+NaNi} NaN+NaNi
    {numarray asinh NaN+2i} NaN+NaNi
    {numarray asinh 2+NaNi} NaN+NaNi
    {numarray asinh NaN+1e300i} NaN+NaNi
    {numarray asinh 1e300+NaNi} NaN+NaNi
    {numarray asinh NaN+Infi} NaN+NaNi
    {numarray asinh NaN-Infi} NaN+NaNi
    {numarray asinh NaN+NaNi} NaN+NaNi
    {numarray acosh Inf+0i} Inf+NaNi
    {numarray acosh 0+Infi} NaN+NaNi
    {numarray acosh Inf-1.5i} Inf+NaNi
    {numarray acosh -1.5+Infi} NaN+NaNi
    {numarray acosh Inf+2i} NaN+NaNi
    {numarray acosh 2+Infi} NaN+NaNi
    {numarray acosh Inf+1e300i} NaN+NaNi
    {numarray acosh 1e300+Infi} NaN+NaNi
    {numarray acosh Inf+Infi} NaN+NaNi
    {numarray acosh Inf-Infi} NaN+NaNi
    {numarray acosh Inf+NaNi} NaN+NaNi
    {numarray acosh -Inf+0i} NaN+NaNi
    {numarray acosh 0-Infi} Inf+NaNi
    {numarray acosh -Inf-1.5i} Inf+NaNi
    {numarray acosh -1.5-Infi} Inf+NaNi
    {numarray acosh -Inf+2i} NaN+NaNi
    {numarray acosh 2-Infi} Inf+NaNi
    {numarray acosh -Inf+1e300i} NaN+NaNi
    {numarray acosh 1e300-Infi} NaN+NaNi
    {numarray acosh -Inf+Infi} NaN+NaNi
    {numarray acosh -Inf-Infi} NaN+NaNi
    {numarray acosh -Inf+NaNi} NaN+NaNi
    {numarray acosh NaN+0i} NaN+NaNi
    {numarray acosh 0+NaNi} NaN+NaNi
    {numarray acosh NaN-1.5i} NaN+NaNi
    {numarray acosh -1.5+NaNi} NaN+NaNi
    {numarray acosh NaN+2i} NaN+NaNi
    {numarray acosh 2+NaNi} NaN+NaNi
    {numarray acosh NaN+1e300i} NaN+NaNi
    {numarray acosh 1e300+NaNi} NaN+NaNi
    {numarray acosh NaN+Infi} NaN+NaNi
    {numarray acosh NaN-Infi} NaN+NaNi
    {numarray acosh NaN+NaNi} NaN+NaNi
    {numarray atanh Inf+0i} NaN+1.5707963267948966i
    {numarray atanh 0+Infi} NaN+1.1780972450961724i
    {numarray atanh Inf-1.5i} NaN-1.5707963267948966i
    {numarray atanh -1.5+Infi} NaN+1.1780972450961724i
    {numarray atanh Inf+2i} NaN+1.5707963267948966i
    {numarray atanh 2+Infi} NaN+1.1780972450961724i
    {numarray atanh Inf+1e300i} NaN+1.5707963267948966i
    {numarray atanh 1e300+Infi} NaN+1.1780972450961724i
    {numarray atanh Inf+Infi} NaN+1.1780972450961724i
    {numarray atanh Inf-Infi} NaN-1.1780972450961724i
    {numarray atanh Inf+NaNi} NaN+NaNi
    {numarray atanh -Inf+0i} NaN+1.5707963267948966i
    {numarray atanh 0-Infi} NaN-1.1780972450961724i
    {numarray atanh -Inf-1.5i} NaN-1.5707963267948966i
    {numarray atanh -1.5-Infi} NaN-1.1780972450961724i
    {numarray atanh -Inf+2i} NaN+1.5707963267948966i
    {numarray atanh 2-Infi} NaN-1.1780972450961724i
    {numarray atanh -Inf+1e300i} NaN+1.5707963267948966i
    {numarray atanh 1e300-Infi} NaN-1.1780972450961724i
    {numarray atanh -Inf+Infi} NaN+1.1780972450961724i
    {numarray atanh -Inf-Infi} NaN-1.1780972450961724i
    {numarray atanh -Inf+NaNi} NaN+NaNi
    {numarray atanh NaN+0i} NaN+NaNi
    {numarray atanh 0+NaNi} NaN+NaNi
    {numarray atanh NaN-1.5i} NaN+NaNi
    {numarray atanh -1.5+NaNi} NaN+NaNi
    {numarray atanh NaN+2i} NaN+NaNi
    {numarray atanh 2+NaNi} NaN+NaNi
    {numarray atanh NaN+1e300i} NaN+NaNi
    {numarray atanh 1e300+NaNi} NaN+NaNi
    {numarray atanh NaN+Infi} NaN+NaNi
    {numarray atanh NaN-Infi} NaN+NaNi
    {numarray atanh NaN+NaNi} NaN+NaNi
    {numarray .^ Inf+0i 2} NaN+NaNi
    {numarray .^ 0+0i Inf} NaN+NaNi
    {numarray .^ 0+0i -Inf} NaN+NaNi
    {numarray .^ 2+0i Inf} NaN+NaNi
    {numarray .^ 2+0i NaN} NaN+NaNi
    {numarray .^ 1e300+1e300i NaN} NaN+NaNi
    {numarray .^ 1+1i Inf+0i} NaN+NaNi
    {numarray .^ 0.5+0i -Inf+1i} NaN+NaNi
    {numarray .^ 0+0i Inf+Infi} NaN+NaNi
}

