// The demo shop: one shop company with two registers and a second company (a small cafe) for
// trying a move of a register to another company.
import { JsonObject } from './change-log';
import { makeLogoPng } from './logo-png';
import { hashPin } from './pin-hash';
import { ShopSeed, formatActivationCode } from './shop-state';

export interface DemoOperator {
  id: string;
  name: string;
  naghsh: string;
  pin: string;
  faal: boolean;
  /** True when the operator's stored hash is of an older form the register does not check. */
  legacyHash?: boolean;
}

export const DEMO_OPERATORS: DemoOperator[] = [
  { id: '1', name: 'سارا صندوقدار', naghsh: 'sandoghdar', pin: '1111', faal: true },
  { id: '2', name: 'رضا سرشیفت', naghsh: 'sarshift', pin: '2222', faal: true },
  { id: '3', name: 'مریم بازاریاب', naghsh: 'bazaryab', pin: '3333', faal: true },
  { id: '4', name: 'حسن انباردار', naghsh: 'anbardar', pin: '4444', faal: true },
  { id: '5', name: 'نگار مدیر', naghsh: 'modir', pin: '5555', faal: true },
  { id: '6', name: 'کامران مالک', naghsh: 'malek', pin: '666666', faal: true },
  { id: '7', name: 'اپراتور غیرفعال', naghsh: 'sandoghdar', pin: '7777', faal: false },
  { id: '8', name: 'اپراتور رمز قدیمی', naghsh: 'sandoghdar', pin: '8888', faal: true, legacyHash: true },
];

const DISCOUNT_CAP: Record<string, number> = { sandoghdar: 5, sarshift: 10, bazaryab: 15, anbardar: 0, modir: 100, malek: 100 };

function karbar(op: DemoOperator): JsonObject {
  const pinSalt = `salt-${op.id}-${op.naghsh}`;
  return {
    id: op.id,
    name: op.name,
    naghsh: op.naghsh,
    pinSalt,
    pinHash: op.legacyHash ? 'sha1$5f6955d227a320c7f1f6c7da2a6d96a851a8118f' : hashPin(op.pin, pinSalt),
    saghfTakhfifDarsad: DISCOUNT_CAP[op.naghsh] ?? 0,
    faal: op.faal,
  };
}

function kala(
  id: string,
  code: string,
  name: string,
  groupId: string,
  sellPrice: string,
  barcodes: string[],
  extra: JsonObject = {},
): JsonObject {
  return {
    id,
    code,
    name,
    groupId,
    barcodes: barcodes.map((barcode) => ({ barcode })),
    sellPrice,
    vahedName: 'عدد',
    darsadeMaliat: 10,
    vazni: false,
    mojodi: '100',
    controlMojodi: false,
    imageUrl: null,
    ...extra,
  };
}

/** Activation codes and names of the demo registers. */
export const DEMO_DEVICES = {
  shop1: { code: 'SORM2025DEV1', dastgahId: '11', name: 'صندوق ۱' },
  shop2: { code: 'SORM2025DEV2', dastgahId: '12', name: 'صندوق ۲' },
  cafe: { code: 'CAFE2025DEV1', dastgahId: '21', name: 'صندوق کافه' },
} as const;

/** A party id with a space, a slash and Persian letters: ids are opaque texts. */
export const ODD_PARTY_ID = 'c 104/ویژه';

export function buildDemoShop(): ShopSeed {
  const groups = [
    { id: '1', name: 'نوشیدنی' },
    { id: '2', name: 'لبنیات' },
    { id: '3', name: 'نان و شیرینی' },
    { id: '4', name: 'میوه و سبزی' },
    { id: '5', name: 'غذای گرم' },
  ];
  const items = [
    kala('101', '101', 'آب معدنی ۱٫۵ لیتری', '1', '150000', ['6260100000011']),
    kala('102', '102', 'نوشابه قوطی', '1', '250000', ['6260100000028', '6260100000035']),
    kala('103', '103', 'دوغ محلی', '1', '180000', ['6260100000042'], { controlMojodi: true, mojodi: '3' }),
    kala('104', '104', 'چای کیسه‌ای ۲۵ عددی', '1', '950000', ['6260100000059'], { darsadeMaliat: 9 }),
    kala('201', '201', 'شیر کم‌چرب یک لیتری', '2', '420000', ['6260200000010'], { controlMojodi: true, mojodi: '40' }),
    kala('202', '202', 'ماست ۹۰۰ گرمی', '2', '650000', ['6260200000027']),
    kala('203', '203', 'پنیر سفید', '2', '1200000', ['6260200000034'], { controlMojodi: true, mojodi: '0' }),
    kala('301', '301', 'نان سنگک', '3', '80000', [], { darsadeMaliat: 0 }),
    kala('302', '302', 'کیک یزدی (بسته)', '3', '550000', ['6260300000016']),
    kala('303', '303', 'شیرینی تر (کیلویی)', '3', '2400000', [], { vazni: true, vahedName: 'کیلوگرم' }),
    kala('401', '10001', 'سیب قرمز', '4', '900000', [], { vazni: true, vahedName: 'کیلوگرم', darsadeMaliat: 0 }),
    kala('402', '10002', 'گوجه‌فرنگی', '4', '600000', [], { vazni: true, vahedName: 'کیلوگرم', darsadeMaliat: 0 }),
    kala('403', '10003', 'سبزی خوردن (بسته)', '4', '300000', [], { darsadeMaliat: 0 }),
    kala('501', '501', 'چلوکباب کوبیده', '5', '3500000', []),
    kala('502', '502', 'جوجه‌کباب', '5', '3200000', []),
    kala('503', '503', 'قهوه اسپرسو', '1', '700000', []),
    kala('901', '901', 'خدمات (قیمت دلخواه)', '3', '0', [], { darsadeMaliat: 0 }),
  ];
  const parties = [
    { id: '100', code: '100', name: 'مشتری عمومی', mobile: '', saghfEtebar: null },
    { id: '101', code: '101', name: 'علی رضایی', mobile: '09121234567', saghfEtebar: '50000000' },
    { id: '102', code: '102', name: 'شرکت پارس نوین', mobile: '02188776655', saghfEtebar: null },
    { id: '103', code: '103', name: 'زهرا احمدی', mobile: '09351112233', saghfEtebar: '2000000' },
    { id: ODD_PARTY_ID, code: '104', name: 'مشتری ویژه', mobile: '09190001122', saghfEtebar: '0' },
  ];
  const balances = [
    { customerId: '101', mande: '1250000' },
    { customerId: '102', mande: '-300000' },
    { customerId: '103', mande: '1900000' },
    { customerId: ODD_PARTY_ID, mande: '0' },
  ];
  const tables = [
    { id: '1', name: 'میز ۱', salon: '', tartib: 1, faal: true },
    { id: '2', name: 'میز ۲', salon: '', tartib: 2, faal: true },
    { id: '3', name: 'میز ۳', salon: '', tartib: 3, faal: true },
    { id: '4', name: 'تراس ۱', salon: 'تراس', tartib: 1, faal: true },
    { id: '5', name: 'تراس ۲', salon: 'تراس', tartib: 2, faal: true },
    { id: '6', name: 'میز قدیمی', salon: '', tartib: 9, faal: false },
  ];
  const stations = [
    { id: '1', name: 'آشپزخانه', kalaGroupIds: ['5'] },
    { id: '2', name: 'بار', kalaGroupIds: ['1'] },
  ];
  const methods = [
    { id: '1', name: 'کارتخوان ملت', noe: 'pos', faal: true, tartib: 1 },
    { id: '2', name: 'کارت به کارت', noe: 'enteghal', faal: true, tartib: 2 },
    { id: '3', name: 'کارتخوان قدیمی', noe: 'pos', faal: false, tartib: 3 },
  ];
  const accounts = [
    { id: '1', name: 'حساب جاری اصلی', bankName: 'بانک ملت', shomareHesab: '1234567890' },
    { id: '2', name: 'حساب پس‌انداز', bankName: 'بانک ملی', shomareHesab: '0987654321' },
  ];
  const banks = [
    { id: '1', name: 'بانک ملت' },
    { id: '2', name: 'بانک ملی' },
    { id: '3', name: 'بانک صادرات' },
  ];
  const drafts = [
    {
      id: '7001',
      shomare: 'H-7001',
      customerName: 'علی رضایی',
      kalaList: [
        { anbarHavaleKalaId: '70011', name: 'شیر کم‌چرب یک لیتری', baghimande: '12' },
        { anbarHavaleKalaId: '70012', name: 'ماست ۹۰۰ گرمی', baghimande: '4.5' },
      ],
    },
    {
      id: '7002',
      shomare: 'H-7002',
      customerName: 'شرکت پارس نوین',
      kalaList: [{ anbarHavaleKalaId: '70021', name: 'آب معدنی ۱٫۵ لیتری', baghimande: '48' }],
    },
  ];
  const tarazu = { tarazuPishvand: '21', tarazuToolCode: 5, tarazuNoe: 'vazn', tarazuAshar: 3 };
  return {
    companies: [
      {
        company: { id: '1', name: 'فروشگاه نمونه سورملین', logoId: 'logo-1' },
        logoPng: makeLogoPng(),
        entities: {
          kala: items,
          kalaGroup: groups,
          customer: parties,
          karbar: DEMO_OPERATORS.map(karbar),
          miz: tables,
          istgah: stations,
          raveshPardakht: methods,
          hesabBanki: accounts,
          bank: banks,
          havaleBaz: drafts,
          customerMande: balances,
        },
        devices: [
          {
            activationCode: DEMO_DEVICES.shop1.code,
            dastgah: {
              id: DEMO_DEVICES.shop1.dastgahId,
              code: 'P1',
              name: DEMO_DEVICES.shop1.name,
              baMaliat: true,
              gerdKardan: '1000',
              customerId: '100',
              havaleMode: 'ruzane',
              tanzimat: {},
              naghdSari: ['500000', '1000000', '2000000', '5000000'],
              ...tarazu,
            },
            anbarName: 'انبار مرکزی',
            posDeviceList: [
              { id: 'pos-1', name: 'کارتخوان ملت ۱' },
              { id: 'pos-2', name: 'کارتخوان سامان' },
            ],
            porkarbordGroups: [
              { id: 'pk-1', name: 'پرفروش', tartib: 1, kalaIds: ['101', '102', '201', '301'] },
              { id: 'pk-2', name: 'کافه', tartib: 2, kalaIds: ['503', '302'] },
            ],
            bestSellerHistory: { '101': 120, '102': 95, '201': 80, '301': 64, '503': 40, '202': 22 },
          },
          {
            activationCode: DEMO_DEVICES.shop2.code,
            dastgah: {
              id: DEMO_DEVICES.shop2.dastgahId,
              code: 'P2',
              name: DEMO_DEVICES.shop2.name,
              baMaliat: false,
              gerdKardan: '0',
              customerId: '100',
              bakhshha: ['forosh', 'daryaftPardakht', 'ghabz'],
              havaleMode: 'harForosh',
              tanzimat: { 'takhfif.kol': false },
              naghdSari: [],
              ...tarazu,
            },
            anbarName: 'انبار فروشگاه',
            posDeviceList: [{ id: 'pos-3', name: 'کارتخوان صندوق ۲' }],
          },
        ],
      },
      {
        company: { id: '2', name: 'کافه دوم', logoId: null },
        entities: {
          kala: [kala('1', '1', 'کاپوچینو', '1', '850000', [], { darsadeMaliat: 0 })],
          kalaGroup: [{ id: '1', name: 'قهوه' }],
          customer: [{ id: '1', code: '1', name: 'مهمان', mobile: '', saghfEtebar: null }],
          karbar: [karbar({ id: '1', name: 'باریستا', naghsh: 'modir', pin: '9999', faal: true })],
          raveshPardakht: [{ id: '1', name: 'کارتخوان', noe: 'pos', faal: true, tartib: 1 }],
          bank: [{ id: '1', name: 'بانک ملت' }],
        },
        devices: [
          {
            activationCode: DEMO_DEVICES.cafe.code,
            dastgah: {
              id: DEMO_DEVICES.cafe.dastgahId,
              code: 'K1',
              name: DEMO_DEVICES.cafe.name,
              baMaliat: false,
              gerdKardan: '0',
              customerId: '1',
              havaleMode: 'ruzane',
              tanzimat: {},
            },
          },
        ],
      },
    ],
  };
}

/** What `make run` prints: the codes to type and the PINs of the demo operators. */
export function demoSummary(): string {
  const lines = [
    'Device codes:',
    `  ${formatActivationCode(DEMO_DEVICES.shop1.code)}  ${DEMO_DEVICES.shop1.name} (فروشگاه نمونه سورملین)`,
    `  ${formatActivationCode(DEMO_DEVICES.shop2.code)}  ${DEMO_DEVICES.shop2.name} (فروشگاه نمونه سورملین)`,
    `  ${formatActivationCode(DEMO_DEVICES.cafe.code)}  ${DEMO_DEVICES.cafe.name} (کافه دوم; PIN of باریستا: 9999)`,
    'Operator PINs (فروشگاه نمونه سورملین):',
    ...DEMO_OPERATORS.map(
      (op) =>
        `  ${op.pin.padEnd(7)} ${op.naghsh.padEnd(11)} ${op.name}` +
        (op.faal ? '' : ' (inactive)') +
        (op.legacyHash ? ' (older hash form)' : ''),
    ),
  ];
  return lines.join('\n');
}
