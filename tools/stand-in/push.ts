// The push: every queued document of a device, idempotent by kind and clientUuid, with the
// server-side effects the register later pulls back (stock, balances, parties, warehouse drafts).
import { JsonObject } from './change-log';
import { RowRejection } from './faults';
import { lineGross, qtyScaled, qtyText, rials, sum } from './money';
import { DeviceState, PushedDoc, ShopState } from './shop-state';

/** The body arrays in their order, with the kind each one carries. */
export const PUSH_ARRAYS: [string, string][] = [
  ['shiftha', 'shift'],
  ['customers', 'customer'],
  ['pishFaktorha', 'pishFaktor'],
  ['faktors', 'faktor'],
  ['ebtalha', 'ebtal'],
  ['hazineha', 'hazine'],
  ['jabejaeiha', 'jabejaei'],
  ['ghabzha', 'ghabz'],
  ['auditha', 'audit'],
];

const ID_PREFIX: Record<string, string> = {
  shift: 'SH',
  customer: 'C',
  pishFaktor: 'PF',
  faktor: 'F',
  ebtal: 'EB',
  hazine: 'HZ',
  jabejaei: 'JV',
  ghabz: 'GH',
  audit: 'AU',
};

export interface PushResult {
  clientUuid: unknown;
  kind: string;
  status: string;
  message?: string;
  serverId?: string;
  havaleMode?: string;
}

export class RowRejected extends Error {}

function isObject(v: unknown): v is JsonObject {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

function list(v: unknown): JsonObject[] {
  return Array.isArray(v) ? v.filter(isObject) : [];
}

function sameJson(a: unknown, b: unknown): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

/** The amount of a sale: what was paid (every payment row, on-account included), else its lines. */
export function saleAmount(payload: JsonObject): bigint {
  const payments = list(payload['pardakhtList']);
  if (payments.length > 0) return sum(payments.map((p) => rials(p['mablagh'])));
  const lines = list(payload['kalaList']).map((l) => lineGross(l['teadad'], l['mablaghVahed']) - rials(l['takhfif']));
  return sum(lines) - rials(payload['takhfif']);
}

export function havaleModeOfDevice(device: DeviceState): string {
  return String(device.havaleModeEmruz || device.dastgah['havaleMode'] || 'ruzane');
}

export class PushHandler {
  constructor(
    private readonly shop: ShopState,
    private readonly device: DeviceState,
  ) {}

  handle(body: JsonObject, rejections: RowRejection[]): PushResult[] {
    const results: PushResult[] = [];
    for (const [array, kind] of PUSH_ARRAYS) {
      for (const payload of list(body[array])) {
        results.push(this.row(kind, payload, rejections));
      }
    }
    return results;
  }

  private row(kind: string, payload: JsonObject, rejections: RowRejection[]): PushResult {
    const clientUuid = payload['clientUuid'];
    if (typeof clientUuid !== 'string' || clientUuid === '') {
      return { clientUuid: clientUuid ?? null, kind, status: 'error', message: 'شناسهٔ سند (clientUuid) ندارد.' };
    }
    const rejection = rejections.find(
      (r) => (r.kind === undefined || r.kind === kind) && (r.clientUuid === undefined || r.clientUuid === clientUuid),
    );
    if (rejection) {
      const result: PushResult = { clientUuid, kind, status: rejection.status ?? 'error' };
      if (rejection.message !== undefined) result.message = rejection.message;
      return result;
    }
    const docs = this.device.docsOf(kind);
    const existing = docs.get(clientUuid);
    if (existing && !(kind === 'shift' && !sameJson(existing.payload, payload))) {
      return this.answer(kind, existing, 'duplicate');
    }
    try {
      const doc = existing ?? {
        kind,
        clientUuid,
        payload,
        serverId: this.shop.nextServerId(ID_PREFIX[kind] ?? 'X'),
        receivedAt: this.shop.clock.nowIso(),
      };
      this.apply(kind, doc, payload);
      doc.payload = structuredClone(payload);
      docs.set(clientUuid, doc);
      return this.answer(kind, doc, 'ok');
    } catch (e) {
      if (e instanceof RowRejected) return { clientUuid, kind, status: 'error', message: e.message };
      throw e;
    }
  }

  private answer(kind: string, doc: PushedDoc, status: string): PushResult {
    const result: PushResult = { clientUuid: doc.clientUuid, kind, status, serverId: doc.serverId };
    if (kind === 'faktor') result.havaleMode = havaleModeOfDevice(this.device);
    return result;
  }

  private apply(kind: string, doc: PushedDoc, payload: JsonObject): void {
    switch (kind) {
      case 'customer':
        return this.applyCustomer(doc, payload);
      case 'pishFaktor':
        return this.applyPishFaktor(doc, payload);
      case 'faktor':
        this.checkSale(payload);
        doc.ruzId = this.openDay().id;
        return this.saleEffects(payload, 1n);
      case 'ebtal':
        return this.applyVoid(payload);
      case 'hazine':
        return this.applyHazine(payload);
      case 'ghabz':
        return this.applyGhabz(payload);
      default:
        return; // shifts, cash movements and audit events are only kept
    }
  }

  private get tables() {
    return this.device.company.tables;
  }

  private applyCustomer(doc: PushedDoc, payload: JsonObject): void {
    if (typeof payload['name'] !== 'string' || payload['name'].trim() === '') {
      throw new RowRejected('نام طرف حساب خالی است.');
    }
    this.tables.customer.put({
      id: doc.serverId,
      clientUuid: doc.clientUuid,
      code: doc.serverId,
      name: payload['name'].trim(),
      mobile: typeof payload['mobile'] === 'string' ? payload['mobile'] : '',
      saghfEtebar: null,
    });
  }

  private applyPishFaktor(doc: PushedDoc, payload: JsonObject): void {
    const lines = list(payload['kalaList']);
    for (const line of lines) this.kalaOf(line['kalaId']);
    const total = sum(lines.map((l) => lineGross(l['teadad'], l['gheymat']) - rials(l['takhfif'])));
    this.device.pishFaktor.put({
      clientUuid: doc.clientUuid,
      faktorId: doc.serverId,
      shomare: doc.serverId.replace(/^PF-/, ''),
      status: 1,
      statusName: 'در انتظار تأیید',
      deviceStatus: 'montazer',
      taeed: false,
      mablaghKol: total.toString(),
    });
  }

  private kalaOf(id: unknown): JsonObject {
    const kala = typeof id === 'string' || typeof id === 'number' ? this.tables.kala.get(String(id)) : undefined;
    if (!kala) throw new RowRejected(`کالای «${String(id)}» در سرور پیدا نشد.`);
    return kala;
  }

  private checkSale(payload: JsonObject): void {
    if (payload['noe'] !== 'forosh' && payload['noe'] !== 'bargasht') throw new RowRejected('نوع فاکتور نامعتبر است.');
    if (list(payload['kalaList']).length === 0) throw new RowRejected('فاکتور ردیف کالا ندارد.');
    for (const line of list(payload['kalaList'])) this.kalaOf(line['kalaId']);
    const asl = payload['aslClientUuid'];
    if (payload['noe'] === 'bargasht' && typeof asl === 'string' && asl !== '' && !this.device.docsOf('faktor').has(asl)) {
      throw new RowRejected('فاکتور اصلیِ این برگشت در سرور پیدا نشد.');
    }
  }

  /** The server day that takes new sales; a sale after a closed day opens the next one. */
  private openDay() {
    if (!this.device.day) {
      this.device.day = { id: this.shop.nextServerId('RUZ'), openedAt: this.shop.clock.nowIso(), closedAt: null };
    }
    return this.device.day;
  }

  /** Stock and on-account balance of a sale, applied (sign 1) or taken back (sign -1). */
  saleEffects(payload: JsonObject, sign: bigint): void {
    const outward = payload['noe'] === 'bargasht' ? -sign : sign;
    for (const line of list(payload['kalaList'])) {
      const kala = this.tables.kala.get(String(line['kalaId']));
      if (!kala || kala['mojodi'] === null || kala['mojodi'] === undefined) continue;
      const mojodi = qtyScaled(kala['mojodi']) - outward * qtyScaled(line['teadad']);
      this.tables.kala.put({ ...kala, mojodi: qtyText(mojodi) });
    }
    const nasie = sum(list(payload['pardakhtList']).filter((p) => p['noe'] === 'nasie').map((p) => rials(p['mablagh'])));
    if (nasie !== 0n) this.addBalance(this.partyIdOf(payload), outward * nasie);
  }

  private partyIdOf(payload: JsonObject): string | null {
    if (typeof payload['customerId'] === 'string' && payload['customerId'] !== '') return payload['customerId'];
    const cu = payload['customerClientUuid'];
    if (typeof cu !== 'string' || cu === '') return null;
    const party = this.tables.customer.list().find((c) => c['clientUuid'] === cu || c['id'] === cu);
    return party ? String(party['id']) : null;
  }

  private addBalance(customerId: string | null, delta: bigint): void {
    if (customerId === null || !this.tables.customer.get(customerId)) return;
    const current = this.tables.customerMande.get(customerId);
    this.tables.customerMande.put({ customerId, mande: (rials(current?.['mande']) + delta).toString() });
  }

  private applyVoid(payload: JsonObject): void {
    const sale = this.device.docsOf('faktor').get(String(payload['faktorClientUuid']));
    if (!sale) throw new RowRejected('فاکتورِ این ابطال در سرور پیدا نشد.');
    if (sale.batel) return;
    sale.batel = true;
    this.saleEffects(sale.payload, -1n);
  }

  private applyHazine(payload: JsonObject): void {
    if (payload['type'] !== 'daryaft' && payload['type'] !== 'pardakht') throw new RowRejected('نوع سند دریافت/پرداخت نامعتبر است.');
    const amount = rials(payload['mablagh']);
    if (amount <= 0n) throw new RowRejected('مبلغ سند باید بیشتر از صفر باشد.');
    this.addBalance(this.partyIdOf(payload), payload['type'] === 'daryaft' ? -amount : amount);
  }

  private applyGhabz(payload: JsonObject): void {
    const draft = this.tables.havaleBaz.get(String(payload['anbarHavaleId']));
    if (!draft) throw new RowRejected('حواله در سرور پیدا نشد یا بسته شده است.');
    const lines = list(draft['kalaList']).map((l) => ({ ...l }));
    for (const out of list(payload['kalaList'])) {
      const line = lines.find((l) => l['anbarHavaleKalaId'] === out['anbarHavaleKalaId']);
      const qty = qtyScaled(out['teadad']);
      if (!line || qty <= 0n) throw new RowRejected('ردیف حواله نامعتبر است.');
      const left = qtyScaled(line['baghimande']) - qty;
      if (left < 0n) throw new RowRejected('تعداد بیشتر از مانده حواله است.');
      line['baghimande'] = qtyText(left);
    }
    if (lines.every((l) => qtyScaled(l['baghimande']) === 0n)) this.tables.havaleBaz.remove(String(draft['id']));
    else this.tables.havaleBaz.put({ ...draft, kalaList: lines });
  }
}
